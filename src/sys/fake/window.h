#pragma once
// The scripted window facility: records every call and plays back the answers set by the test.

#include "sys/window.h"

#include <string>
#include <vector>

namespace orvi::sys::fake {

struct WindowCall {
    std::string name;
    NativeWindow window;
    std::vector<int> args;
};

struct WindowLog {
    std::vector<WindowCall> calls;
    bool tool_style = false;    // what window_has_tool_style answers
    bool files_dragged = false; // what window_files_dragged_over answers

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
