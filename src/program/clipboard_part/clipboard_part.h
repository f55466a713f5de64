#pragma once
// The island's clipboard part: the calls through which the program reaches the system clipboard,
// which on Linux is GTK 3 with its forty-odd libraries. The Linux program keeps them in a shared
// object of its own, loaded when the clipboard starts after the first frame, so that the dynamic
// loader does not map GTK before the window shows. Tests and the Windows build link the same
// functions directly.
//
// Both sides are built from one tree by one compiler, so the table passes C++ types as they are.

#include "sys/clipboard.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvi {

struct ClipboardPart {
    bool (*start)();
    std::uint64_t (*sequence_number)();
    std::uint64_t (*wait_for_change)(std::uint64_t seen, std::chrono::milliseconds poll,
                                     std::chrono::milliseconds longest);
    bool (*has_exclusion_mark)();
    std::optional<std::vector<std::string>> (*read_files)();
    std::optional<std::string> (*read_text)();
    std::optional<sys::ClipboardImage> (*read_image)(std::uint64_t max_pixels);
    bool (*write_text)(const std::string& text);
    bool (*write_image)(std::uint32_t width, std::uint32_t height,
                        std::shared_ptr<const std::vector<std::uint8_t>> rgba);
    bool (*write_files)(const std::vector<std::string>& paths);
    void (*stop_for_testing)();
};

// The shared object's file name, and its one entry: extern "C" const ClipboardPart* orvi_clipboard_part().
inline constexpr const char* clipboard_part_file = "orvi-clipboard.so";
inline constexpr const char* clipboard_part_entry = "orvi_clipboard_part";

} // namespace orvi
