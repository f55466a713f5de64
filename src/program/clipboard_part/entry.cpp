// The entry of orvi-clipboard.so: the clipboard part's table over the functions linked into it.

#include "program/clipboard_part/clipboard_part.h"

extern "C" __attribute__((visibility("default"))) const orvi::ClipboardPart* orvi_clipboard_part() {
    using namespace orvi::sys;
    static constexpr orvi::ClipboardPart part{
        &clipboard_start,           &clipboard_sequence_number, &clipboard_wait_for_change,
        &clipboard_has_exclusion_mark, &clipboard_read_files,   &clipboard_read_text,
        &clipboard_read_image,      &clipboard_write_text,      &clipboard_write_image,
        &clipboard_write_files,     &clipboard_stop_for_testing,
    };
    return &part;
}
