#pragma once
// The system clipboard: change counter, the password-manager mark, reading and writing texts,
// images and file lists.
//
// Reads may block their caller for a short while (they wait for the owner of the content) and
// are meant for the watcher thread. Writes never block: they are handed to the clipboard's own
// thread and replace what is there.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvi::sys {

struct ClipboardImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // width × height × 4, straight alpha, row by row
};

// Readies the process for the clipboard: on Linux its toolkit is configured through the
// environment, which no thread may change while another reads it (the reader can crash). Called
// on the main thread before any other thread starts; clipboard_start() calls it too, and later
// calls change nothing.
void clipboard_prepare_process();

// Opens the clipboard for this run; false when there is none (no display). Later calls answer
// the same without opening again.
bool clipboard_start();

// Closes the clipboard's display connection so that a test can stop its X server; the clipboard
// is then absent for the rest of the process.
void clipboard_stop_for_testing();

// Grows by at least one on every change of the clipboard's content, our own writes included.
std::uint64_t clipboard_sequence_number();

// Waits until clipboard_sequence_number() differs from `seen`, at most `longest`; the number then.
// Where the desktop announces changes this sleeps until the announcement, so a watcher that loops
// on it wakes only for changes; elsewhere it looks again every `poll` until `longest` has passed.
std::uint64_t clipboard_wait_for_change(std::uint64_t seen, std::chrono::milliseconds poll,
                                        std::chrono::milliseconds longest);

// Whether the writer of the current content marked it as not for clipboard monitors.
bool clipboard_has_exclusion_mark();

// The copied files' paths in clipboard order; none when the content is no file list.
std::optional<std::vector<std::string>> clipboard_read_files();
// The text as UTF-8; none when the content holds no readable text.
std::optional<std::string> clipboard_read_text();
// The image as RGBA; none when there is no readable image or it has more than max_pixels pixels.
std::optional<ClipboardImage> clipboard_read_image(std::uint64_t max_pixels);

// False when the clipboard is not open or there is nothing to write.
bool clipboard_write_text(const std::string& text);
bool clipboard_write_image(std::uint32_t width, std::uint32_t height,
                           std::shared_ptr<const std::vector<std::uint8_t>> rgba);
bool clipboard_write_files(const std::vector<std::string>& paths);

} // namespace orvi::sys
