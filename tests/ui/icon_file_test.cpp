// The Windows icon file: its directory and images, and the copy the Windows build embeds, which
// must be what the mark draws now (rewrite it with tools/write-icon when the mark changes).

#include "ui/icon_file.h"
#include "ui/icons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace orvi {
namespace {

std::uint32_t le(const std::string& bytes, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

TEST(IconFile, HoldsTheMarkAtEveryShellSizeAsStraightAlphaBitmaps) {
    std::string ico = island_icon_file();
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(le(ico, 0, 2), 0u);
    EXPECT_EQ(le(ico, 2, 2), 1u); // an icon, not a cursor
    std::uint32_t count = le(ico, 4, 2);
    ASSERT_EQ(count, 8u);
    const int sizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t entry = 6 + 16 * i;
        int size = sizes[i];
        EXPECT_EQ(le(ico, entry, 1), size == 256 ? 0u : static_cast<std::uint32_t>(size));
        EXPECT_EQ(le(ico, entry + 6, 2), 32u);
        std::uint32_t length = le(ico, entry + 8, 4), offset = le(ico, entry + 12, 4);
        ASSERT_LE(std::uint64_t(offset) + length, ico.size());
        std::uint32_t mask_row = (static_cast<std::uint32_t>(size) + 31) / 32 * 4;
        EXPECT_EQ(length, 40 + size * size * 4 + mask_row * size);
        EXPECT_EQ(le(ico, offset + 4, 4), static_cast<std::uint32_t>(size));
        EXPECT_EQ(le(ico, offset + 8, 4), static_cast<std::uint32_t>(size * 2));
        // The top-left pixel of the image is the last row of the bitmap (rows run bottom up);
        // its alpha is the mark's own.
        std::vector<std::uint8_t> rgba = rasterize_hex_mark(size);
        std::size_t top_left = offset + 40 + static_cast<std::size_t>(size - 1) * size * 4;
        EXPECT_EQ(static_cast<unsigned char>(ico[top_left + 3]), rgba[3]);
        std::size_t centre = static_cast<std::size_t>(size / 2) * size + size / 2;
        std::size_t centre_in_file = offset + 40 + (static_cast<std::size_t>(size - 1 - size / 2) * size + size / 2) * 4;
        EXPECT_EQ(static_cast<unsigned char>(ico[centre_in_file]), rgba[centre * 4 + 2]) << "blue first";
        EXPECT_EQ(static_cast<unsigned char>(ico[centre_in_file + 2]), rgba[centre * 4]);
        EXPECT_EQ(static_cast<unsigned char>(ico[centre_in_file + 3]), rgba[centre * 4 + 3]);
    }
}

TEST(IconFile, TheEmbeddedCopyIsUpToDate) {
    std::ifstream in(ORVI_ICON_FILE, std::ios::binary);
    ASSERT_TRUE(in) << ORVI_ICON_FILE << " is missing";
    std::string file{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(file == island_icon_file()) << "run: write-icon " << ORVI_ICON_FILE;
}

} // namespace
} // namespace orvi
