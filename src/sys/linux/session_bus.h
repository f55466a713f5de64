#pragma once
// A private connection to the session bus for the facilities that talk D-Bus on their own thread.

#include <gio/gio.h>

namespace orvi::sys::linux_desktop {

// A new connection of its own, never the shared session-bus singleton: that one ends the process
// when the bus goes away. Null without a reachable bus. The caller closes and unrefs it.
GDBusConnection* open_private_session_bus();

} // namespace orvi::sys::linux_desktop
