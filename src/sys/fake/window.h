#pragma once
// The scripted window facility: records every call and plays back the answers set by the test.

#include "sys/window.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace orvi::sys::fake {

struct WindowCall {
    std::string name;
    NativeWindow window;
    std::vector<int> args;
};

// A window shape: left, top, right, bottom in pixels; nothing when empty.
using ShapeRect = std::optional<std::array<int, 4>>;

struct WindowLog {
    std::vector<WindowCall> calls;
    bool tool_style = false;    // what window_has_tool_style answers
    bool files_dragged = false; // what window_files_dragged_over answers

    // The window as the calls left it, modelled as an X server keeps it: the bounding shape (the
    // whole window until a region is set), the pass-through switch, and the outline of the last
    // region call.
    ShapeRect visible = std::array<int, 4>{0, 0, 1 << 15, 1 << 15};
    bool passthrough = false;
    RoundedOutline shown;
    // Where the window takes the mouse: its visible shape unless pass-through is on.
    ShapeRect input() const { return passthrough ? ShapeRect{} : visible; }

    std::size_t count(const std::string& name) const {
        std::size_t n = 0;
        for (const auto& c : calls)
            n += c.name == name;
        return n;
    }
    void clear() { *this = WindowLog{}; }
};

WindowLog& window_log();

} // namespace orvi::sys::fake
