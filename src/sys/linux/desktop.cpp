/*
 * Satisfies the desktop interface with stubs: callbacks passed in are dropped without being
 * called, autostart reads as off whatever was set, and received files get a relative folder.
 */
#include "sys/desktop.h"

namespace orvi::sys {

// Placeholder until the desktop integration lands.
void start_tray_thread(Sender<bool>, std::function<void()>, std::span<const std::uint8_t>) {}
void start_keyboard_hook_thread(std::function<void()>) {}
void start_fullscreen_watcher(std::shared_ptr<std::atomic<bool>>, std::function<void()>) {}
bool autostart_enabled() { return false; }
void set_autostart(bool) {}
void shell_open(const std::string&) {}
void reveal(const std::filesystem::path&) {}
std::filesystem::path received_files_dir() { return "Downloads/Orvi"; }

} // namespace orvi::sys
