#pragma once
// Detection of full-screen programs and presentations, so the island can stay out of their way.

#include <atomic>
#include <functional>
#include <memory>

namespace orvi::sys {

// The island's own window title: its own window is never taken for a full-screen program.
inline constexpr const char* island_window_title = "Orvi Island";

// From now on, within 2 s of every change (on X11 as soon as the window manager announces it):
// swaps into `fullscreen` whether the active window is full screen and calls `repaint` when that
// changed. Returns at once.
void start_fullscreen_watcher(std::shared_ptr<std::atomic<bool>> fullscreen, std::function<void()> repaint);

// One check's outcome into the flag; true (and a repaint) when it changed.
bool store_fullscreen(std::atomic<bool>& fullscreen, bool now, const std::function<void()>& repaint);

} // namespace orvi::sys
