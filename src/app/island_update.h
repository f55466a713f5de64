#pragma once
// The island's per-frame update: places the window, takes what the background threads reported,
// runs the hover, idle and keep-open timers, routes dropped files, animates and paints the pill
// and asks for the next repaint.

#include "ui/frame.h"

#include <string>
#include <vector>

namespace orvi {

struct App;

inline constexpr double frame_dt_cap = 1.0 / 30;

// One frame; the frame's inputs come from `frame`, window commands and repaints go back through it.
void island_update(App& app, ui::Frame& frame);

// Seconds until the next timed repaint, with `second` the local time's seconds field (0..59).
double repaint_delay(const App& app, double t, int second);
// Asks for the timed repaint after a painted frame.
void schedule_repaint(App& app, ui::Frame& frame, double t);

// The single steps that tests drive on their own.
bool pill_hovered(const App& app, const ui::Frame& frame);
void route_dropped_files(App& app, const std::vector<std::string>& paths);

} // namespace orvi
