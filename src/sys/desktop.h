#pragma once
// Desktop integration: the tray icon and menu, the double-Ctrl shortcut, full-screen detection,
// start with login, opening and revealing paths.

#include "base/channel.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace orvi::sys {

// The tray thread: shows the icon (32 × 32 RGBA) and its menu. Sends false for show-or-hide and
// true for quit on `commands`, and calls `repaint` after every action. Returns at once.
void start_tray_thread(Sender<bool> commands, std::function<void()> repaint, std::span<const std::uint8_t> icon_rgba);

// The keyboard thread: calls `wake` on every double Ctrl. Returns at once.
void start_keyboard_hook_thread(std::function<void()> wake);

// Every 2 s: whether a full-screen program runs (never the island itself, named by its window title).
void start_fullscreen_watcher(std::shared_ptr<std::atomic<bool>> fullscreen, std::function<void()> repaint);

bool autostart_enabled();
void set_autostart(bool enabled);

// Opens a file, folder or address with the desktop's default handler; nothing else.
void shell_open(const std::string& target);
// Shows a file selected in the file manager.
void reveal(const std::filesystem::path& path);
// Where received files land.
std::filesystem::path received_files_dir();

} // namespace orvi::sys
