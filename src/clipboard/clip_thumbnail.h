#pragma once
// Thumbnails of image items: nearest-neighbour, fitted into 200 × 90 pixels, never enlarged.

#include "clipboard/clip_entry.h"

#include <cstdint>
#include <vector>

namespace orvi {

struct ThumbnailSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const ThumbnailSize&) const = default;
};

struct Thumbnail {
    ThumbnailSize size;
    std::vector<std::uint8_t> rgba; // size.width × size.height × 4
};

ThumbnailSize thumbnail_size(std::uint32_t width, std::uint32_t height);
Thumbnail make_thumbnail(const ClipImage& image);

} // namespace orvi
