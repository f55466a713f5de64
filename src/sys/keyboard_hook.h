#pragma once
// The double-Ctrl shortcut, seen system-wide without taking any key from other programs.

#include <functional>

namespace orvi::sys {

// Sets the wake link (a second call keeps the first) and starts the keyboard thread, which calls
// it on every double Ctrl. Without a keyboard feed the thread ends silently: no shortcut this run.
// Returns at once.
void start_keyboard_hook_thread(std::function<void()> wake);

} // namespace orvi::sys
