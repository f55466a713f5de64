// The system's photo decoder (the Windows Imaging Component) as "HEIC sang JPG" uses it where the
// image library has no HEIF loader: 8-bit RGB pixels; a file no decoder reads is told apart from
// one whose pixels fail.

#include "sys/system_photo.h"

#include "base/fs_path.h"
#include "docs/image_library.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orvi {
namespace {

// A 64 × 32 photo with the given EXIF orientation: the left quarter red, the rest blue.
void write_photo(const std::filesystem::path& path, int orientation) {
    ImageThreadScope scope;
    std::vector<unsigned char> rgb(64 * 32 * 3);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * 64 + x) * 3];
            p[0] = x < 16 ? 230 : 20;
            p[1] = 20;
            p[2] = x < 16 ? 20 : 230;
        }
    vips::VImage image = image_over_pixels(rgb.data(), 64, 32, 3).copy();
    image.set("orientation", orientation);
    std::string suffix = path_to_utf8(path.extension());
    auto bytes = encode_image(image, suffix.c_str(), nullptr);
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    std::ofstream(path, std::ios::binary) << bytes->view();
}

const std::uint8_t* pixel(const sys::SystemPhoto& photo, std::uint32_t x, std::uint32_t y) {
    return &photo.rgb[(std::size_t(y) * photo.width + x) * 3];
}

// (Wine's decoders report no orientation, so a sideways photo stays sideways there: the turn
// upright is not checked under Wine.)
TEST(SystemPhoto, PixelsComeAsRgbRowsTopDown) {
    testing::TempDir dir;
    std::filesystem::path path = dir.path() / path_from_utf8("ảnh chụp ệ.jpg");
    write_photo(path, 1);
    auto photo = sys::decode_photo_with_system(path, 1'000'000);
    ASSERT_TRUE(photo.has_value()) << photo.error().text;
    EXPECT_EQ(photo->width, 64u);
    EXPECT_EQ(photo->height, 32u);
    ASSERT_EQ(photo->rgb.size(), std::size_t(64) * 32 * 3);
    EXPECT_GT(pixel(*photo, 2, 16)[0], 180) << "red on the left";
    EXPECT_LT(pixel(*photo, 2, 16)[2], 80);
    EXPECT_GT(pixel(*photo, 40, 16)[2], 180) << "blue on the right";
}

TEST(SystemPhoto, UnknownBytesHaveNoDecoderAndLimitsHold) {
    testing::TempDir dir;
    std::filesystem::path heic = dir.path() / "x.heic";
    std::ofstream(heic, std::ios::binary) << std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24) << std::string(64, '\0');
    auto none = sys::decode_photo_with_system(heic, 1'000'000);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().kind, sys::SystemPhotoError::NoDecoder);

    std::filesystem::path jpeg = dir.path() / "big.jpg";
    write_photo(jpeg, 1);
    auto big = sys::decode_photo_with_system(jpeg, 64 * 32 - 1);
    ASSERT_FALSE(big.has_value());
    EXPECT_EQ(big.error().kind, sys::SystemPhotoError::Undecodable);
}

} // namespace
} // namespace orvi
