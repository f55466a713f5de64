/*
 * Checks that an image's pixel count can be told from its leading bytes, before any decoding. One
 * test runs over files made by ImageMagick in several formats and variants, feeding each back
 * whole, cut short and shifted. The other uses headers written by hand for a huge size, a zero
 * size and types that have no size reader.
 */
#include "sys/linux/clipboard_image_size.h"

#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace orvi::sys {
namespace {

using testing::TempDir;

// A 300 × 200 image of the given format, made by ImageMagick.
std::string encoded(const TempDir& dir, const std::string& name,
                    const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv{"convert", "-size", "300x200", "gradient:red-blue"};
    // The options follow the generated image so that they apply to it, and the output name comes
    // last; its extension picks the format.
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back((dir / name).string());
    auto run = testing::run(argv);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return testing::read_file(dir / name);
}

TEST(ClipboardImageSize, EveryDecodedFormatDeclaresItsSizeBeforeDecoding) {
    TempDir dir;
    // A type appears more than once where its files differ in layout, such as the older BMP
    // header, the TIFF byte orders or the kinds of WebP.
    const struct {
        const char* mime;
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"image/png", "a.png", {}},
        {"image/jpeg", "a.jpg", {}},
        {"image/jpeg", "progressive.jpg", {"-interlace", "Plane"}},
        {"image/gif", "a.gif", {}},
        {"image/bmp", "a.bmp", {}},
        {"image/x-ms-bmp", "core.bmp", {"-define", "bmp:format=bmp2"}},
        {"image/tiff", "a.tiff", {}},
        {"image/tiff", "big-endian.tiff", {"-endian", "MSB"}},
        {"image/webp", "lossy.webp", {}},
        {"image/webp", "lossless.webp", {"-define", "webp:lossless=true"}},
        {"image/webp", "alpha.webp", {"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%"}},
    };
    for (const auto& c : cases) {
        std::string bytes = encoded(dir, c.name, c.options);
        EXPECT_TRUE(is_sized_image_type(c.mime));
        EXPECT_EQ(image_pixel_count(c.mime, bytes), 300u * 200u) << c.name;
        // Cut inside the header: no size, so the image is not decoded.
        EXPECT_EQ(image_pixel_count(c.mime, bytes.substr(0, 9)), std::nullopt) << c.name;
        // Bytes that are not of the named type declare nothing.
        EXPECT_EQ(image_pixel_count(c.mime, std::string(4, '\0') + bytes), std::nullopt) << c.name;
    }
}

TEST(ClipboardImageSize, HugeDeclaredSizesAndUnknownTypes) {
    // A PNG header declaring 100,000 × 100,000 pixels, with nothing after it.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\x00\x01\x86\xa0\x00\x01\x86\xa0\x08\x06\0\0\0", 29);
    // Width and height are the bytes 00 01 86 A0, which is 65,536 + 34,304 + 160 = 100,000. Their
    // product does not fit in 32 bits, so the count has to be wider. The length 29 is given
    // because the literal contains zero bytes.
    EXPECT_EQ(image_pixel_count("image/png", png), 10'000'000'000u);
    // Width 0 and height 16, both little-endian. A zero side gives no size rather than a count of
    // 0.
    std::string zero_gif("GIF89a\0\0\x10\0", 10);
    EXPECT_EQ(image_pixel_count("image/gif", zero_gif), std::nullopt);
    EXPECT_FALSE(is_sized_image_type("image/svg+xml"));
    EXPECT_FALSE(is_sized_image_type("image/x-xpixmap"));
    // The text does state a size, but the type is not one of the sized ones.
    EXPECT_EQ(image_pixel_count("image/svg+xml", "<svg width='1' height='1'/>"), std::nullopt);
}

} // namespace
} // namespace orvi::sys
