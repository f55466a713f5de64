#pragma once
// The App's steps on its clipboard history: the frame takes the watcher's entries and the LAN's
// texts, trims the list, and saves the pins. The rules themselves are clipboard/clip_history.h.

#include "clipboard/clip_entry.h"
#include "clipboard/clip_history.h"

#include <string>

namespace orvi {

struct App;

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

// The texts of the pinned text items, newest first, into the saved data, which is then saved.
void sync_pins(App& app);

} // namespace orvi
