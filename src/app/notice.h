#pragma once
// The island's transient message, shown in the pill.

#include <string>

namespace orvi {

struct Notice {
    std::string title; // first line, bold
    std::string body;  // second part, dimmed
    double until = 0;  // input time at which it ends
};

} // namespace orvi
