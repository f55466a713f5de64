#pragma once
// The two process-wide slots through which the tray and the keyboard shortcut reach the App.
//
// Each is written once, before the thread that reads it starts; a second write keeps the first
// value, so a reader never sees a link change under it.

#include "base/channel.h"

#include <functional>

namespace orvi::sys {

struct TrayLink {
    Sender<bool> commands;         // false: show or hide the island; true: quit
    std::function<void()> repaint; // asks the GUI loop for a repaint
};

// False when the slot was already set (the new value is dropped).
bool set_tray_link(TrayLink link);
// Null until set; the value never changes afterwards.
const TrayLink* tray_link();

bool set_wake_link(std::function<void()> wake);
const std::function<void()>* wake_link();

} // namespace orvi::sys
