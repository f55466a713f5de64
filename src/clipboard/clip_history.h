#pragma once
// The rules of the clipboard history: merging, received texts, limits and pins, on the list of
// items and the thumbnails drawn for them.

#include "clipboard/clip_entry.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvi {

// Limits of the unpinned part of the history; pinned items are unlimited.
inline constexpr std::size_t max_unpinned_clips = 60;
inline constexpr std::size_t max_unpinned_images = 6;
// Ids of pins restored at start-up: this base plus the pin's position.
inline constexpr std::uint64_t restored_pin_id_base = 1ull << 63;

// Releases one thumbnail texture; the frame passes the GUI's, tests a recorder.
using ReleaseTexture = void (*)(std::uintptr_t texture);
// The thumbnails of the history's image items: item id → GUI texture.
using ClipTextures = std::map<std::uint64_t, std::uintptr_t>;

// The bytes `clip_hash` reads for a content: a text's UTF-8, an image's RGBA, a file list's paths
// each followed by a NUL (a character no path holds, so two different lists never read the same).
std::uint64_t clip_content_hash(const ClipContent& content);

// Puts one entry of the watcher at the top: an equal item moves there with its pin (its thumbnail
// released). True when the entry is new to the history.
bool merge_clip_entry(std::vector<ClipEntry>& clips, ClipTextures& textures, ClipEntry entry,
                      ReleaseTexture release);

// A text received over the LAN becomes the newest item under `id`; unpinned equals go, pinned
// equals stay.
void add_received_clip(std::vector<ClipEntry>& clips, std::uint64_t id, const std::string& text);

// At most 60 unpinned items, of which at most 6 images; releases thumbnails of items that left.
void trim_clips(std::vector<ClipEntry>& clips, ClipTextures& textures, ReleaseTexture release);

// The pinned text items of the saved pins, in their order.
std::vector<ClipEntry> restore_pins(const std::vector<std::string>& pins);

// The texts of the pinned text items, newest first.
std::vector<std::string> pinned_texts(const std::vector<ClipEntry>& clips);

} // namespace orvi
