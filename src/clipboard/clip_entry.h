#pragma once
// One item of the clipboard history, also the message the clipboard watcher sends.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace orvi {

struct ClipImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> rgba; // width × height × 4, never changed
};

struct ClipFiles {
    std::vector<std::string> paths; // in clipboard order
};

using ClipContent = std::variant<std::string, ClipImage, ClipFiles>;

struct ClipEntry {
    ClipContent content;
    std::chrono::steady_clock::time_point time;
    std::uint64_t id = 0;
    std::uint64_t hash = 0;
    bool pinned = false;
};

} // namespace orvi
