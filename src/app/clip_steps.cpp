/*
 * Applies the clipboard history rules to the App's own list, texture map and saved data. Overloads
 * without a release function forward to those with one, supplying the GUI's.
 */
#include "app/clip_steps.h"

#include "app/app.h"
#include "app/notice.h"
#include "clipboard/clip_text.h"
#include "data/data_file.h"
#include "ui/texture.h"

namespace orvi {

namespace {

void release_gui_texture(std::uintptr_t texture) {
    ui::release_texture(texture);
}

} // namespace

void add_watcher_entry(App& app, ClipEntry entry, double t) {
    add_watcher_entry(app, std::move(entry), t, release_gui_texture);
}

void add_watcher_entry(App& app, ClipEntry entry, double t, ReleaseTexture release) {
    // Taken first, because the entry is moved away on the next line.
    std::string kind(clip_kind_label(entry.content));
    if (merge_clip_entry(app.clips, app.clip_textures, std::move(entry), release))
        show_notice(app, t, "Đã sao chép", kind);
}

void take_clipboard_items(App& app, double t) {
    while (auto item = app.clip_rx.try_recv())
        add_watcher_entry(app, std::move(*item.value), t);
    // One trim after the loop covers the whole batch, so the list may exceed its limits while
    // entries are merged.
    trim_history(app);
}

void add_received_text(App& app, const std::string& peer, const std::string& text, double t) {
    // Incremented before use: from the initial 2^62 - 1, the first received text gets id 2^62.
    add_received_clip(app.clips, ++app.next_text_id, text);
    show_notice(app, t, "Nhận chữ", peer);
}

void trim_history(App& app) {
    trim_history(app, release_gui_texture);
}

void trim_history(App& app, ReleaseTexture release) {
    trim_clips(app.clips, app.clip_textures, release);
}

void sync_pins(App& app) {
    app.data.pins = pinned_texts(app.clips);
    save_data(app.data);
}

} // namespace orvi
