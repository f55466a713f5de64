#pragma once
// The island's transient message, shown in the pill.

#include <string>

namespace orvi {

struct App;

struct Notice {
    std::string title; // first line, bold
    std::string body;  // second part, dimmed
    double until = 0;  // input time at which it ends
};

// Replaces any notice with a new one shown for 1.8 s from t.
void show_notice(App& app, double t, std::string title, std::string body);

} // namespace orvi
