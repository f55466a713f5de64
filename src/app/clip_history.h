#pragma once
// The rules of the clipboard history: merging, received texts, limits and pins.

#include "app/clip_entry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvi {

struct App;

// Limits of the unpinned part of the history; pinned items are unlimited.
inline constexpr std::size_t max_unpinned_clips = 60;
inline constexpr std::size_t max_unpinned_images = 6;
// Ids of pins restored at start-up: this base plus the pin's position.
inline constexpr std::uint64_t restored_pin_id_base = 1ull << 63;

// Releases one thumbnail texture; the frame passes the GUI's, tests a recorder.
using ReleaseTexture = void (*)(std::uintptr_t texture);

// The bytes `clip_hash` reads for a content: a text's UTF-8, an image's RGBA, a file list's paths
// each followed by a NUL (a character no path holds, so two different lists never read the same).
std::uint64_t clip_content_hash(const ClipContent& content);

// Merges one entry of the watcher: an equal item moves to the top with its pin, a new one
// announces itself with "Đã sao chép".
void add_watcher_entry(App& app, ClipEntry entry, double t);
void add_watcher_entry(App& app, ClipEntry entry, double t, ReleaseTexture release);

// The frame's clipboard step: every entry waiting on `clip_rx`, in arrival order, merged with
// add_watcher_entry; then trim_history. Never waits.
void take_clipboard_items(App& app, double t);

// A text received over the LAN becomes the newest item; unpinned equals go, pinned equals stay.
void add_received_text(App& app, const std::string& peer, const std::string& text, double t);

// At most 60 unpinned items, of which at most 6 images; drops thumbnails of items that left.
void trim_history(App& app);
void trim_history(App& app, ReleaseTexture release);

// The pinned text items of the saved pins, in their order.
std::vector<ClipEntry> restore_pins(const std::vector<std::string>& pins);

// The texts of the pinned text items, newest first, into the saved data, which is then saved.
std::vector<std::string> pinned_texts(const std::vector<ClipEntry>& clips);
void sync_pins(App& app);

} // namespace orvi
