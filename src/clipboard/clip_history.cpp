#include "clipboard/clip_history.h"

#include "clipboard/clip_hash.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace orvi {

namespace {

void drop_thumbnail(ClipTextures& textures, std::uint64_t id, ReleaseTexture release) {
    auto it = textures.find(id);
    if (it == textures.end())
        return;
    release(it->second);
    textures.erase(it);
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
    std::string joined;
    for (const auto& path : std::get<ClipFiles>(content).paths) {
        joined += path;
        joined.push_back('\0');
    }
    return clip_hash(joined);
}

bool merge_clip_entry(std::vector<ClipEntry>& clips, ClipTextures& textures, ClipEntry entry,
                      ReleaseTexture release) {
    auto same = std::find_if(clips.begin(), clips.end(),
                             [&](const ClipEntry& item) { return item.hash == entry.hash; });
    bool added = same == clips.end();
    if (!added) {
        entry.pinned = same->pinned;
        std::uint64_t old_id = same->id;
        clips.erase(same);
        drop_thumbnail(textures, old_id, release);
    }
    clips.insert(clips.begin(), std::move(entry));
    return added;
}

void add_received_clip(std::vector<ClipEntry>& clips, std::uint64_t id, const std::string& text) {
    std::uint64_t hash = clip_hash(text);
    std::erase_if(clips, [&](const ClipEntry& item) { return !item.pinned && item.hash == hash; });
    clips.insert(clips.begin(), ClipEntry{text, std::chrono::steady_clock::now(), id, hash, false});
}

void trim_clips(std::vector<ClipEntry>& clips, ClipTextures& textures, ReleaseTexture release) {
    std::size_t unpinned = 0;
    std::size_t images = 0;
    std::erase_if(clips, [&](const ClipEntry& item) {
        if (item.pinned)
            return false;
        ++unpinned;
        bool image = std::holds_alternative<ClipImage>(item.content);
        if (image)
            ++images;
        // An item removed by the image limit still takes one of the 60 places.
        return unpinned > max_unpinned_clips || (image && images > max_unpinned_images);
    });
    if (textures.empty())
        return;
    std::set<std::uint64_t> live;
    for (const auto& item : clips)
        live.insert(item.id);
    for (auto it = textures.begin(); it != textures.end();) {
        if (live.contains(it->first)) {
            ++it;
            continue;
        }
        release(it->second);
        it = textures.erase(it);
    }
}

std::vector<ClipEntry> restore_pins(const std::vector<std::string>& pins) {
    std::vector<ClipEntry> items;
    items.reserve(pins.size());
    auto now = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < pins.size(); ++i)
        items.push_back(ClipEntry{pins[i], now, restored_pin_id_base + i, clip_hash(pins[i]), true});
    return items;
}

std::vector<std::string> pinned_texts(const std::vector<ClipEntry>& clips) {
    std::vector<std::string> texts;
    for (const auto& item : clips) {
        if (!item.pinned)
            continue;
        if (const auto* text = std::get_if<std::string>(&item.content))
            texts.push_back(*text);
    }
    return texts;
}

} // namespace orvi
