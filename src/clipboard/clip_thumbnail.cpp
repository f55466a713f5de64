#include "clipboard/clip_thumbnail.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace orvi {

ThumbnailSize thumbnail_size(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0)
        return {1, 1};
    double s = std::min({200.0 / width, 90.0 / height, 1.0});
    auto fit = [s](std::uint32_t n) { return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(n * s)); };
    return {fit(width), fit(height)};
}

Thumbnail make_thumbnail(const ClipImage& image) {
    Thumbnail thumb;
    thumb.size = thumbnail_size(image.width, image.height);
    const std::uint32_t tw = thumb.size.width, th = thumb.size.height;
    thumb.rgba.assign(std::size_t(tw) * th * 4, 0);
    const std::uint64_t w = image.width, h = image.height;
    if (w == 0 || h == 0 || !image.rgba || image.rgba->size() < w * h * 4)
        return thumb; // nothing to sample: a blank pixel
    const std::uint8_t* src = image.rgba->data();
    for (std::uint32_t y = 0; y < th; ++y) {
        std::uint64_t sy = std::min<std::uint64_t>(y * h / th, h - 1);
        for (std::uint32_t x = 0; x < tw; ++x) {
            std::uint64_t sx = std::min<std::uint64_t>(x * w / tw, w - 1);
            std::memcpy(&thumb.rgba[(std::size_t(y) * tw + x) * 4], src + (sy * w + sx) * 4, 4);
        }
    }
    return thumb;
}

} // namespace orvi
