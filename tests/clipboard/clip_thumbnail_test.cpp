/*
 * Checks the size arithmetic of clipboard thumbnails and which source pixel each thumbnail pixel
 * is taken from. The sampling test builds images whose colours encode their own coordinates, so
 * the thumbnail itself tells where every pixel came from.
 */
#include "clipboard/clip_thumbnail.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

TEST(ClipThumbnail, FitsInto200By90WithoutEnlarging) {
    struct Case {
        std::uint32_t w, h;
        ThumbnailSize size;
    };
    // The scale is the smaller of 200 / w and 90 / h, but at most 1: 4000 × 2000 takes 0.045 and
    // becomes 180 × 90. A side that would round to 0 is held at 1, as for 100000 × 1.
    std::vector<Case> cases = {
        {1000, 10, {200, 2}}, {50, 50, {50, 50}},      {200, 90, {200, 90}}, {400, 90, {200, 45}},
        {10, 1000, {1, 90}},  {4000, 2000, {180, 90}}, {1, 1, {1, 1}},       {100000, 1, {200, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thumbnail_size(c.w, c.h), c.size) << c.w << " × " << c.h;
}

ClipImage coordinate_image(std::uint32_t w, std::uint32_t h) {
    // Each pixel carries its own column and row.
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // The column is split over two bytes, 700 being 188 + 2 * 256, but the row has only
            // one, so heights here must not exceed 256.
            std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(x >> 8);
            p[2] = static_cast<std::uint8_t>(y);
            p[3] = 255;
        }
    return ClipImage{w, h, std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba))};
}

TEST(ClipThumbnail, SamplesTheNearestSourcePixel) {
    struct Case {
        std::uint32_t w, h;
    };
    for (Case c : std::vector<Case>{{1000, 10}, {600, 90}, {50, 50}, {201, 91}}) {
        SCOPED_TRACE(std::to_string(c.w) + " × " + std::to_string(c.h));
        Thumbnail thumb = make_thumbnail(coordinate_image(c.w, c.h));
        const auto [tw, th] = thumb.size;
        ASSERT_EQ(thumb.rgba.size(), std::size_t(tw) * th * 4);
        for (std::uint32_t y = 0; y < th; ++y)
            for (std::uint32_t x = 0; x < tw; ++x) {
                const std::uint8_t* p = &thumb.rgba[(std::size_t(y) * tw + x) * 4];
                std::uint32_t sx = p[0] | (p[1] << 8), sy = p[2];
                // The expected column is rounded down: from 1000 to 200 wide, x = 3 reads column
                // 15.
                ASSERT_EQ(sx, std::min(std::uint64_t(x) * c.w / tw, std::uint64_t(c.w) - 1)) << x;
                ASSERT_EQ(sy, std::min(std::uint64_t(y) * c.h / th, std::uint64_t(c.h) - 1)) << y;
            }
    }
}

} // namespace
} // namespace orvi
