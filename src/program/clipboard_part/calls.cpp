// The island program's side of the clipboard part: the clipboard's functions, each calling the
// same function in orvi-clipboard.so. They take the place of the static library's own definitions,
// so nothing in the program refers to GTK and the linker (--as-needed) leaves it out of the start.
// Only clipboard_start() loads the part (once, after the first frame); before that, or when the
// part could not be loaded, the others answer as a clipboard that is not open does, so a call from
// the UI thread never waits for the loader. clipboard_prepare_process() stays in the program: it
// runs before any thread starts.

#include "program/clipboard_part/clipboard_part.h"
#include "sys/program_part.h"

#include <thread>

namespace orvi::sys {

namespace {

const ClipboardPart* loaded_part() {
    void* entry = loaded_program_part_entry(clipboard_part_file, clipboard_part_entry);
    return entry ? reinterpret_cast<const ClipboardPart* (*)()>(entry)() : nullptr;
}

} // namespace

bool clipboard_start() {
    auto part = program_part_table<ClipboardPart>(clipboard_part_file, clipboard_part_entry);
    // Without its part the island runs as on a desktop without a clipboard.
    return part && (*part)->start();
}

void clipboard_stop_for_testing() {
    if (const ClipboardPart* part = loaded_part())
        part->stop_for_testing();
}

std::uint64_t clipboard_sequence_number() {
    const ClipboardPart* part = loaded_part();
    return part ? part->sequence_number() : 0;
}

std::uint64_t clipboard_wait_for_change(std::uint64_t seen, std::chrono::milliseconds poll,
                                        std::chrono::milliseconds longest) {
    if (const ClipboardPart* part = loaded_part())
        return part->wait_for_change(seen, poll, longest);
    // Nothing changes on a clipboard that is not there.
    std::this_thread::sleep_for(longest);
    return seen;
}

bool clipboard_has_exclusion_mark() {
    const ClipboardPart* part = loaded_part();
    return part && part->has_exclusion_mark();
}

std::optional<std::vector<std::string>> clipboard_read_files() {
    const ClipboardPart* part = loaded_part();
    return part ? part->read_files() : std::nullopt;
}

std::optional<std::string> clipboard_read_text() {
    const ClipboardPart* part = loaded_part();
    return part ? part->read_text() : std::nullopt;
}

std::optional<ClipboardImage> clipboard_read_image(std::uint64_t max_pixels) {
    const ClipboardPart* part = loaded_part();
    return part ? part->read_image(max_pixels) : std::nullopt;
}

bool clipboard_write_text(const std::string& text) {
    const ClipboardPart* part = loaded_part();
    return part && part->write_text(text);
}

bool clipboard_write_image(std::uint32_t width, std::uint32_t height,
                           std::shared_ptr<const std::vector<std::uint8_t>> rgba) {
    const ClipboardPart* part = loaded_part();
    return part && part->write_image(width, height, std::move(rgba));
}

bool clipboard_write_files(const std::vector<std::string>& paths) {
    const ClipboardPart* part = loaded_part();
    return part && part->write_files(paths);
}

} // namespace orvi::sys
