/*
 * Runs the image conversions on small generated pictures and checks the files, messages and errors
 * that come out. The first three tests call the arithmetic directly: blending onto white, the
 * reduced size and the saving in percent. The others write inputs into a temporary folder, pass
 * them with a tool constant to convert_images or job_convert_images, and examine the results with
 * identify, read_pixels or the file system. Each of these has a folder of its own, so numbered
 * names such as "photo (1).png" depend on nothing but the files that test put there.
 */
#include "docs/image_convert.h"

#include "docs/image_fixtures.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <iterator>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using testing::identify;
using testing::read_pixels;
using testing::TempDir;
using testing::write_image;

// A fixed pattern, so every run sees the same pixels. It fills three channels and leaves a fourth
// untouched, so it suits images without alpha.
void noise(int x, int y, std::uint8_t* p) {
    // The unsigned constants make both products wrap instead of overflowing a signed int. At x 0,
    // y 1 the value is 40503, which gives the pixel 198, 1, 19.
    unsigned v = static_cast<unsigned>(x * 2654435761u ^ y * 40503u);
    p[0] = static_cast<std::uint8_t>(v >> 3);
    p[1] = static_cast<std::uint8_t>(x + y);
    p[2] = static_cast<std::uint8_t>(v >> 11);
}

TEST(FlattenOntoWhite, IntegerCompositeOntoWhite) {
    // Four pixels with alpha 0, 128, 255 and 1; each loses its alpha byte, hence 12 bytes out.
    const std::uint8_t rgba[] = {10, 20, 30, 0, 10, 20, 30, 128, 10, 20, 30, 255, 255, 0, 7, 1};
    std::string rgb = flatten_onto_white(rgba);
    ASSERT_EQ(rgb.size(), 12u);
    // Plain char may be signed, and 255 would then read as -1.
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(rgb[i]); };
    EXPECT_EQ(at(0), 255);
    EXPECT_EQ(at(1), 255);
    EXPECT_EQ(at(2), 255);
    EXPECT_EQ(at(3), 132) << "((127 · 255) + 10 · 128) / 255";
    // (32385 + 2560) / 255 is 137.04, so 137.
    EXPECT_EQ(at(4), (127 * 255 + 20 * 128) / 255);
    // Bytes 6 to 8 are the opaque pixel, which must come through unchanged.
    EXPECT_EQ(at(6), 10);
    EXPECT_EQ(at(8), 30);
    // Byte 10 is the green of the last pixel: at alpha 1 a channel of 0 darkens white by a single
    // step.
    EXPECT_EQ(at(10), (254 * 255 + 0 * 1) / 255) << "254, truncated";
}

TEST(CompressedSize, FitsTheLargerSideIn2560RoundingHalvesAway) {
    // The larger side becomes 2560 and the other follows in proportion: 3000 · 2560 / 4000 = 1920.
    EXPECT_EQ(compressed_size(4000, 3000), (PixelSize{2560, 1920}));
    // The short side would be 0.85 and rounds to 1, so a thin line keeps a row of pixels.
    EXPECT_EQ(compressed_size(3000, 1), (PixelSize{2560, 1}));
    EXPECT_EQ(compressed_size(1, 3000), (PixelSize{1, 2560}));
    // Rounding halves to even would give 2 here.
    EXPECT_EQ(compressed_size(5120, 5), (PixelSize{2560, 3})) << "2.5 goes up";
    EXPECT_EQ(compressed_size(2561, 2561), (PixelSize{2560, 2560}));
    // A larger side of exactly 2560 already fits; no value means that the size stays as it is.
    EXPECT_EQ(compressed_size(2560, 100), std::nullopt);
    EXPECT_EQ(compressed_size(10, 10), std::nullopt) << "never enlarged";
}

TEST(SavingPercent, FloorOfTheRatioAndZeroWhenNothingWasSaved) {
    EXPECT_EQ(saving_percent(1000, 250), 75u);
    // The floor is taken of what remains, not of what was saved: flooring the saving of 66.7 would
    // give 66.
    EXPECT_EQ(saving_percent(1000, 333), 67u) << "100 − ⌊33.3⌋";
    EXPECT_EQ(saving_percent(1000, 1000), 0u);
    // A file that grew counts as no saving, not as a negative or wrapped number.
    EXPECT_EQ(saving_percent(1000, 1200), 0u);
    // An original size of zero must not be divided by.
    EXPECT_EQ(saving_percent(0, 10), 0u);
}

TEST(CompressImages, ReducesLargePhotosToJpegAtQuality75WithoutSubsampling) {
    TempDir dir;
    write_image(dir / "photo.jpg", 4000, 3000, 3, noise, "[Q=98]");
    // 30 · 2560 / 12000 = 6.4, so the strip must come out 6 pixels high.
    write_image(dir / "strip.png", 12000, 30, 3, noise);
    write_image(dir / "line.png", 3000, 1, 3, noise);
    auto outcome =
        convert_images({dir / "photo.jpg", dir / "strip.png", dir / "line.png"}, tool_compress_images);
    ASSERT_TRUE(outcome) << outcome.error();
    fs::path photo = dir / "photo (nén).jpg";
    fs::path line = dir / "line (nén).jpg";
    EXPECT_EQ(outcome->output, line) << "the last image written";
    // Sampling factors of 1x1 for all three components mean that colour is stored at full
    // resolution.
    EXPECT_EQ(identify(photo, "%m %w %h %Q %[jpeg:sampling-factor]"), "JPEG 2560 1920 75 1x1,1x1,1x1");
    EXPECT_EQ(identify(line, "%m %w %h"), "JPEG 2560 1");
    EXPECT_EQ(identify(dir / "strip (nén).jpg", "%w %h"), "2560 6") << "a large factor keeps the exact size";
    EXPECT_EQ(identify(photo, "%[EXIF:*]"), "") << "no metadata carried over";
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(testing::read_file(photo).substr(0, 11), std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11));
    EXPECT_EQ(identify(photo, "%[interlace]"), "None") << "baseline, not progressive";
    EXPECT_TRUE(outcome->message.find(" → ") != std::string::npos) << outcome->message;
    EXPECT_TRUE(outcome->message.ends_with("%)")) << outcome->message;
    // The sign before the percentage is U+2212, the true minus, and not a hyphen.
    EXPECT_NE(outcome->message.find("(\u2212"), std::string::npos) << outcome->message;
}

TEST(CompressImages, TransparentPngStaysPngOpaqueAlphaBecomesJpeg) {
    TempDir dir;
    // One half-transparent pixel among 400 is enough to keep the image a PNG.
    write_image(dir / "half.png", 20, 20, 4, [](int x, int y, std::uint8_t* p) {
        p[0] = 10, p[1] = 20, p[2] = 30, p[3] = (x == 5 && y == 6) ? 128 : 255;
    });
    write_image(dir / "solid.png", 20, 20, 4,
                [](int, int, std::uint8_t* p) { p[0] = 9, p[1] = 9, p[2] = 9, p[3] = 255; });
    auto outcome = convert_images({dir / "half.png", dir / "solid.png"}, tool_compress_images);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(identify(dir / "half (nén).png", "%m %[channels]"), "PNG srgba");
    // The alpha value itself survives, not just the channel.
    EXPECT_EQ(read_pixels(dir / "half (nén).png").at(5, 6)[3], 128);
    EXPECT_EQ(identify(dir / "solid (nén).jpg", "%m %w"), "JPEG 20");
    // The extension follows the format chosen, so no second output appears under the PNG name.
    EXPECT_FALSE(fs::exists(dir / "solid (nén).png"));
}

TEST(CompressImages, ASmallWellCompressedJpegMayGrowAndIsKept) {
    TempDir dir;
    // Quality 10 without metadata leaves little to save, so encoding again at a higher quality can
    // make the file larger.
    write_image(
        dir / "tiny.jpg", 16, 16, 3, [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = 128; },
        "[Q=10,strip]");
    auto outcome = convert_images({dir / "tiny.jpg"}, tool_compress_images);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_TRUE(fs::exists(dir / "tiny (nén).jpg"));
    // Whether it grows depends on the encoder, so the message is checked just when it did not
    // shrink; the saving then shows as 0%.
    if (fs::file_size(dir / "tiny (nén).jpg") >= fs::file_size(dir / "tiny.jpg")) {
        EXPECT_TRUE(outcome->message.ends_with("(\u22120%)")) << outcome->message;
    }
}

TEST(ConvertImages, ToJpgFlattensOntoWhiteAtQuality90) {
    TempDir dir;
    // The split at x 8 falls on the edge of a JPEG block, so each block is one flat colour and the
    // samples at x 2 and 13 stay close to the computed values.
    write_image(dir / "see.png", 16, 16, 4,
                [](int x, int, std::uint8_t* p) { p[0] = 10, p[1] = 20, p[2] = 30, p[3] = x < 8 ? 0 : 128; });
    auto outcome = convert_images({dir / "see.png"}, tool_images_to_jpg);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->output, dir / "see.jpg");
    EXPECT_EQ(outcome->message, "1 ảnh · cạnh file gốc");
    // The channels are plain srgb: the alpha is gone after blending.
    EXPECT_EQ(identify(outcome->output, "%m %Q %[jpeg:sampling-factor] %[channels]"),
              "JPEG 90 1x1,1x1,1x1 srgb");
    testing::Pixels pixels = read_pixels(outcome->output);
    // JPEG is lossy: flat areas come back within a step or two.
    EXPECT_NEAR(pixels.at(2, 8)[0], 255, 2);
    EXPECT_NEAR(pixels.at(2, 8)[2], 255, 2);
    // Red 10 at alpha 128 over white is 132, as in the direct test of the blending.
    EXPECT_NEAR(pixels.at(13, 8)[0], 132, 3);
    EXPECT_NEAR(pixels.at(13, 8)[1], (127 * 255 + 20 * 128) / 255, 3);
}

TEST(ConvertImages, ToPngIsAlwaysRgbaAndNeverReplacesItsInput) {
    TempDir dir;
    write_image(dir / "photo.jpg", 12, 10, 3, noise);
    // This sits beside photo.jpg so that both inputs ask for the same output name.
    write_image(dir / "photo.png", 12, 10, 3, noise);
    // One channel, rising by 20 per column; the last column is 220, which still fits a byte.
    write_image(dir / "grey.jpg", 12, 10, 1,
                [](int x, int, std::uint8_t* p) { p[0] = static_cast<std::uint8_t>(x * 20); });
    std::string original = testing::read_file(dir / "photo.png");
    auto outcome =
        convert_images({dir / "photo.png", dir / "photo.jpg", dir / "grey.jpg"}, tool_images_to_png);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->message, "3 ảnh · cạnh file gốc");
    EXPECT_EQ(testing::read_file(dir / "photo.png"), original);
    // photo.png itself holds the first name, so its copy is (1) and the JPEG's copy (2).
    for (const char* name : {"photo (1).png", "photo (2).png", "grey.png"}) {
        EXPECT_EQ(identify(dir / name, "%m %[channels] %z"), "PNG srgba 8") << name;
        testing::Pixels pixels = read_pixels(dir / name);
        // The loop below steps four bytes per pixel, so it must not run on any other layout.
        ASSERT_EQ(pixels.bands, 4);
        for (int i = 0; i < pixels.width * pixels.height; ++i)
            ASSERT_EQ(pixels.data[i * 4 + 3], 255) << name;
    }
    // Grey becomes three equal channels (the JPEG source is lossy, hence the margin).
    testing::Pixels grey_pixels = read_pixels(dir / "grey.png");
    // Column 3 was written as 3 · 20 = 60.
    const std::uint8_t* grey = grey_pixels.at(3, 0);
    EXPECT_NEAR(grey[0], 60, 4);
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);
}

TEST(ConvertImages, EveryImageKindOfThePanelDecodes) {
    TempDir dir;
    std::vector<fs::path> images;
    for (const char* name : {"a.jpg", "b.png", "c.gif", "d.tif", "e.webp"}) {
        write_image(dir / name, 9, 7, 3, noise);
        images.push_back(dir / name);
    }
    // BMP comes through ImageMagick, the one format it is allowed to read.
    ASSERT_EQ(testing::run({"convert", "-size", "9x7", "xc:#102030", (dir / "f.bmp").string()}).exit_code, 0);
    images.push_back(dir / "f.bmp");
    auto outcome = convert_images(images, tool_images_to_png);
    ASSERT_TRUE(outcome) << outcome.error();
    // b.png is its own first choice of output name, so its copy takes the next free one.
    for (const char* name : {"a.png", "b (1).png", "c.png", "d.png", "e.png", "f.png"})
        EXPECT_EQ(identify(dir / name, "%m %w %h %[channels]"), "PNG 9 7 srgba") << name;
    // Blue is 0x30 in #102030, while BMP stores blue first; a swapped order would give 0x10. PNG
    // is lossless, so the match is exact.
    EXPECT_EQ(read_pixels(dir / "f.png").at(4, 4)[2], 0x30);
}

TEST(ConvertImages, StopsAtTheFirstImageThatCannotBeDecodedKeepingEarlierOutputs) {
    TempDir dir;
    write_image(dir / "one.png", 8, 8, 3, noise);
    testing::write_file(dir / "two.png", "this is text, not a PNG");
    EXPECT_EQ(convert_images({}, tool_images_to_png).error(), "không có ảnh");
    // The order matters: one.png is finished before two.png fails, and its output is not taken
    // back.
    auto outcome = convert_images({dir / "one.png", dir / "two.png"}, tool_images_to_jpg);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().starts_with((dir / "two.png").string() + ": ")) << outcome.error();
    EXPECT_TRUE(fs::exists(dir / "one.jpg"));
    EXPECT_FALSE(fs::exists(dir / "two.jpg"));

    // A file that only claims to be huge is refused from its header.
    testing::write_file(dir / "script.png", "%!PS-Adobe-3.0\n1 0 0 setrgbcolor showpage\n");
    // The content is PostScript under a PNG name, and the name alone must not get it converted.
    auto script = convert_images({dir / "script.png"}, tool_images_to_png);
    ASSERT_FALSE(script);
    // script.png is the input itself, so an output would have had this numbered name.
    EXPECT_FALSE(fs::exists(dir / "script (1).png"));
}

// A file cut short decodes, by the library's default, with its lower part filled in: each tool
// fails on it with the library's text instead, writes nothing, and keeps the library's warnings
// (hundreds of lines for one PNG) out of the terminal.
TEST(ConvertImages, ATruncatedImageFailsWithTheLibrarysTextAndWritesNothing) {
    TempDir dir;
    const char* names[] = {"cut.jpg", "cut.png", "cut.gif"};
    for (const char* name : names)
        testing::write_cut_image(dir / name);
    for (DocTool tool : {tool_compress_images, tool_images_to_png, tool_images_to_jpg}) {
        for (const char* name : names) {
            SCOPED_TRACE(fmt::format("tool {} on {}", static_cast<int>(tool), name));
            ::testing::internal::CaptureStderr();
            auto outcome = job_convert_images({dir / name}, tool);
            // The capture ends before the first ASSERT, which would otherwise return with the
            // error stream still redirected.
            std::string terminal = ::testing::internal::GetCapturedStderr();
            ASSERT_FALSE(outcome) << outcome->message;
            std::string prefix = (dir / name).string() + ": ";
            EXPECT_TRUE(outcome.error().starts_with(prefix)) << outcome.error();
            // Some text of the library must follow the path.
            EXPECT_GT(outcome.error().size(), prefix.size());
            EXPECT_EQ(terminal, "");
        }
    }
    // Counted once after all nine runs, so an output left by any of them shows.
    std::size_t entries = static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {}));
    EXPECT_EQ(entries, std::size(names)) << "no output beside the inputs";
}

// A PNG whose header claims w × h pixels over the data of a 1 × 1 image.
std::string png_claiming(const fs::path& dir, std::uint32_t w, std::uint32_t h) {
    // The real image stays in the folder as one.png, beside whatever the caller writes there.
    write_image(dir / "one.png", 1, 1, 3, noise);
    std::string png = testing::read_file(dir / "one.png");
    // The IHDR chunk follows the 8-byte signature: length, "IHDR", width, height at offsets 16 and 20.
    for (int i = 0; i < 4; ++i) {
        // PNG stores numbers with the highest byte first: 20000 is 0x4E20, written as 00 00 4E 20.
        png[16 + i] = static_cast<char>(w >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(h >> (24 - 8 * i));
    }
    // The checksum covers the chunk's type and data but not its length: 4 + 13 = 17 bytes from
    // offset 12, so it is stored at 29. Left as it was, it would no longer match the changed
    // header, and a decoder could refuse the file for that instead of its size.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

TEST(ConvertImages, ABombFailsFromItsHeaderWithoutDecoding) {
    TempDir dir;
    testing::write_file(dir / "bomb.png", png_claiming(dir.path(), 20000, 20000));
    auto outcome = convert_images({dir / "bomb.png"}, tool_compress_images);
    ASSERT_FALSE(outcome);
    // Finding the claimed size in the text shows that the size was the reason, and not the missing
    // pixel data.
    EXPECT_NE(outcome.error().find("20000 × 20000"), std::string::npos) << outcome.error();
    EXPECT_FALSE(fs::exists(dir / "bomb (nén).jpg"));
}

TEST(ConvertImages, AnOutputThatCannotBeCreatedFailsWithTheSystemsText) {
    TempDir dir;
    // The input's name fits the file system; with " (nén)" added the output's does not.
    fs::path input = dir / (std::string(248, 'a') + ".png");
    // The input's name takes 252 bytes. The suffix adds 7, as é is two bytes in UTF-8, so the
    // output would need 259, over the usual limit of 255.
    write_image(input, 8, 8, 3, noise);
    auto outcome = convert_images({input}, tool_compress_images);
    ASSERT_FALSE(outcome);
    // The system's text stands alone here, whereas a decoding error starts with the input's path.
    EXPECT_EQ(outcome.error(), "File name too long");
}

} // namespace
} // namespace orvi
