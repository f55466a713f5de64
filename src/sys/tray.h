#pragma once
// The tray icon and its menu.

#include "base/channel.h"

#include <cstdint>
#include <functional>
#include <span>

namespace orvi::sys {

// Sets the tray link (a second call keeps the first) and starts the tray thread, which shows the
// icon (32 × 32 RGBA) with its menu. The thread sends false for show-or-hide and true for quit on
// the link's channel and calls its repaint after every action. Returns at once.
void start_tray_thread(Sender<bool> commands, std::function<void()> repaint,
                       std::span<const std::uint8_t> icon_rgba);

} // namespace orvi::sys
