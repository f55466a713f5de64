/*
 * Keeps app.clips, the thumbnail textures and the saved pins in step. New items go in at the
 * front, and trim_history counts from there, so the oldest unpinned ones fall out first. Textures
 * are keyed by item id and are released once no item has that id.
 */
#include "app/clip_history.h"

#include "app/app.h"
#include "app/clip_hash.h"
#include "app/clip_text.h"
#include "app/data_file.h"
#include "app/notice.h"
#include "ui/texture.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace orvi {

namespace {

void release_gui_texture(std::uintptr_t texture) {
    ui::release_texture(texture);
}

void drop_thumbnail(App& app, std::uint64_t id, ReleaseTexture release) {
    // Having no texture is normal: one is made only when the item's row is drawn.
    auto it = app.clip_textures.find(id);
    if (it == app.clip_textures.end())
        return;
    release(it->second);
    app.clip_textures.erase(it);
}

} // namespace

std::uint64_t clip_content_hash(const ClipContent& content) {
    if (const auto* text = std::get_if<std::string>(&content))
        return clip_hash(*text);
    if (const auto* image = std::get_if<ClipImage>(&content)) {
        if (!image->rgba)
            return clip_hash({});
        const auto& bytes = *image->rgba;
        return clip_hash({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }
    // The separator keeps {"ab", "c"} and {"a", "bc"} apart, which would otherwise both join to
    // "abc".
    std::string joined;
    for (const auto& path : std::get<ClipFiles>(content).paths) {
        joined += path;
        joined.push_back('\0');
    }
    return clip_hash(joined);
}

void add_watcher_entry(App& app, ClipEntry entry, double t) {
    add_watcher_entry(app, std::move(entry), t, release_gui_texture);
}

void add_watcher_entry(App& app, ClipEntry entry, double t, ReleaseTexture release) {
    // Only the hashes are compared, so `entry.hash` must be filled in before the call.
    auto same = std::find_if(app.clips.begin(), app.clips.end(),
                             [&](const ClipEntry& item) { return item.hash == entry.hash; });
    if (same != app.clips.end()) {
        // The pin and the id are copied out first, because erasing invalidates `same`. The old id
        // is then needed to find its thumbnail.
        entry.pinned = same->pinned;
        std::uint64_t old_id = same->id;
        app.clips.erase(same);
        drop_thumbnail(app, old_id, release);
    } else {
        show_notice(app, t, "Đã sao chép", std::string(clip_kind_label(entry.content)));
    }
    app.clips.insert(app.clips.begin(), std::move(entry));
}

void take_clipboard_items(App& app, double t) {
    while (auto item = app.clip_rx.try_recv())
        add_watcher_entry(app, std::move(*item.value), t);
    trim_history(app);
}

void add_received_text(App& app, const std::string& peer, const std::string& text, double t) {
    std::uint64_t id = ++app.next_text_id;
    std::uint64_t hash = clip_hash(text);
    std::erase_if(app.clips, [&](const ClipEntry& item) { return !item.pinned && item.hash == hash; });
    app.clips.insert(app.clips.begin(), ClipEntry{text, std::chrono::steady_clock::now(), id, hash, false});
    show_notice(app, t, "Nhận chữ", peer);
}

void trim_history(App& app) {
    trim_history(app, release_gui_texture);
}

void trim_history(App& app, ReleaseTexture release) {
    std::size_t unpinned = 0;
    std::size_t images = 0;
    std::erase_if(app.clips, [&](const ClipEntry& item) {
        // Pinned items return before the counters, so they use up no places.
        if (item.pinned)
            return false;
        ++unpinned;
        bool image = std::holds_alternative<ClipImage>(item.content);
        if (image)
            ++images;
        // An item removed by the image limit still takes one of the 60 places.
        return unpinned > max_unpinned_clips || (image && images > max_unpinned_images);
    });
    if (app.clip_textures.empty())
        return;
    // Collected after the erase above, so this also catches items deleted elsewhere, such as by
    // "✕" or the clear button.
    std::set<std::uint64_t> live;
    for (const auto& item : app.clips)
        live.insert(item.id);
    for (auto it = app.clip_textures.begin(); it != app.clip_textures.end();) {
        if (live.contains(it->first)) {
            ++it;
            continue;
        }
        release(it->second);
        // erase returns the next element, so the loop advances only in the other branch.
        it = app.clip_textures.erase(it);
    }
}

std::vector<ClipEntry> restore_pins(const std::vector<std::string>& pins) {
    std::vector<ClipEntry> items;
    items.reserve(pins.size());
    auto now = std::chrono::steady_clock::now();
    // The pin at position 2 gets id 2^63 + 2. The hash is computed again so that copying the same
    // text later merges with the pin.
    for (std::size_t i = 0; i < pins.size(); ++i)
        items.push_back(ClipEntry{pins[i], now, restored_pin_id_base + i, clip_hash(pins[i]), true});
    return items;
}

std::vector<std::string> pinned_texts(const std::vector<ClipEntry>& clips) {
    std::vector<std::string> texts;
    for (const auto& item : clips) {
        if (!item.pinned)
            continue;
        // Pinned images and file lists are skipped, so they are not among the saved pins.
        if (const auto* text = std::get_if<std::string>(&item.content))
            texts.push_back(*text);
    }
    return texts;
}

void sync_pins(App& app) {
    app.data.pins = pinned_texts(app.clips);
    save_data(app.data);
}

} // namespace orvi
