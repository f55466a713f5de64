#pragma once
// What losing the X server does to a connection. Xlib's defaults end the whole process from
// whichever thread notices first, with every other thread still running (GDK's own handler does
// the same): these let each connection's owner stop in order instead.

#include <X11/Xlib.h>

#include <atomic>

namespace orvi::sys {

// Makes the process-wide I/O error handler one that only returns, so that each connection's exit
// handler decides. Called again after a library that installs its own (GTK does, in gtk_init).
void let_x_io_errors_return();

// The exit handler of a connection whose owner looks at a flag: marks the std::atomic<bool> at
// `lost` and returns; later calls on the dead connection return at once.
void mark_x_connection_lost(Display* dpy, void* lost);

} // namespace orvi::sys
