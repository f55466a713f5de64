#include "docs/heic_to_jpg.h"

#include "docs/heif_container.h"
#include "docs/image_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using testing::identify;
using testing::read_pixels;
using testing::TempDir;

// Upright, the fixture is 32 × 64 with its red quarter on top and blue below.
void expect_upright(const fs::path& jpg) {
    testing::Pixels pixels = read_pixels(jpg);
    ASSERT_EQ(pixels.width, 32);
    ASSERT_EQ(pixels.height, 64);
    for (int y : {4, 10}) {
        const std::uint8_t* top = pixels.at(16, y);
        EXPECT_GT(top[0], 200) << "red on top at y " << y;
        EXPECT_LT(top[2], 60);
    }
    for (int y : {30, 60}) {
        const std::uint8_t* below = pixels.at(16, y);
        EXPECT_LT(below[0], 60) << "blue below at y " << y;
        EXPECT_GT(below[2], 200);
    }
}

TEST(HeicToJpg, PhotosStoredSidewaysComeOutUprightOnce) {
    TempDir dir;
    // Turned by the container alone, by EXIF alone, and by both saying the same turn (as phones
    // write them): each must be turned exactly once. A turn stored on the thumbnail alone is the
    // thumbnail's: the photo itself is still turned by its EXIF orientation.
    struct Case {
        const char* name;
        int container, exif, thumbnail;
    } cases[] = {{"container", 6, 0, 0}, {"exif", 1, 6, 0}, {"thumbnail", 1, 6, 6}, {"both", 6, 6, 6}};
    std::vector<fs::path> photos;
    for (const Case& c : cases) {
        testing::write_sideways_heic(dir / fmt::format("{}.heic", c.name), c.container, c.exif, c.thumbnail);
        photos.push_back(dir / fmt::format("{}.heic", c.name));
    }
    auto outcome = convert_heic_to_jpg(photos);
    ASSERT_TRUE(outcome) << outcome.error();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path jpg = dir / fmt::format("{}.jpg", c.name);
        expect_upright(jpg);
        EXPECT_EQ(identify(jpg, "%m %Q %[EXIF:Orientation]"), "JPEG 95")
            << "no orientation left to apply again";
    }
    EXPECT_EQ(outcome->output, dir / "both.jpg");
    EXPECT_TRUE(outcome->message.starts_with("4 ảnh · JPG chất lượng 95% · ")) << outcome->message;
    EXPECT_NE(outcome->message.find(" → "), std::string::npos);
}

TEST(HeicToJpg, TakesTheNextFreeNameAndKeepsThePhotosModificationTime) {
    TempDir dir;
    testing::write_sideways_heic(dir / "IMG_1.heic", 6, 0);
    testing::write_file(dir / "IMG_1.jpg", "already here");
    auto stamp =
        fs::file_time_type::clock::now() - std::chrono::hours(24 * 400) + std::chrono::nanoseconds(123456789);
    fs::last_write_time(dir / "IMG_1.heic", stamp);

    auto outcome = job_heic_to_jpg({dir / "IMG_1.heic"});
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->output, dir / "IMG_1 (1).jpg");
    EXPECT_EQ(testing::read_file(dir / "IMG_1.jpg"), "already here");
    EXPECT_EQ(fs::last_write_time(dir / "IMG_1 (1).jpg"), fs::last_write_time(dir / "IMG_1.heic"));
}

TEST(HeicToJpg, APhotoWithAColourProfileIsConvertedToSrgb) {
    TempDir dir;
    testing::write_flat_heic(dir / "plain.heic", 60, 170, 90, "");
    testing::write_flat_heic(dir / "wide.heic", 60, 170, 90, testing::wide_gamut_icc_profile());
    auto outcome = convert_heic_to_jpg({dir / "plain.heic", dir / "wide.heic"});
    ASSERT_TRUE(outcome) << outcome.error();
    testing::Pixels plain = read_pixels(dir / "plain.jpg");
    testing::Pixels wide = read_pixels(dir / "wide.jpg");
    // Untagged values stay; the wide-gamut green is more saturated once in sRGB (less red, more
    // green), far beyond what the lossy codecs move a flat colour.
    EXPECT_NEAR(plain.at(8, 8)[1], 170, 6);
    EXPECT_LT(wide.at(8, 8)[0] + 25, plain.at(8, 8)[0]);
    EXPECT_GT(wide.at(8, 8)[1], plain.at(8, 8)[1] + 10);
    EXPECT_EQ(identify(dir / "wide.jpg", "%[profile:icc]"), "") << "the output carries no profile";
}

TEST(HeicToJpg, FailuresNameTheirCause) {
    TempDir dir;
    EXPECT_EQ(job_heic_to_jpg({}).error(), "không có ảnh");
    EXPECT_EQ(job_heic_to_jpg({dir / "gone.heic"}).error(),
              (dir / "gone.heic").string() + ": No such file or directory");

    // A file that is not HEIF at all is no missing codec's fault: its own text, which names the
    // file and not HEIF (a row naming HEIF offers the HEIF extension).
    testing::write_file(dir / "fake.heic", "plain text, no photo");
    testing::write_image(dir / "photo.jpg", 8, 8, 3,
                         [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = 90; });
    fs::rename(dir / "photo.jpg", dir / "photo.heic");
    for (const char* name : {"fake.heic", "photo.heic"}) {
        auto outcome = job_heic_to_jpg({dir / name});
        ASSERT_FALSE(outcome) << name;
        EXPECT_EQ(outcome.error(), (dir / name).string() + ": file không phải ảnh HEIC");
        EXPECT_EQ(outcome.error().find("HEIF"), std::string::npos);
    }

    // A HEIF file cut short: the decoder takes it, its pixels cannot be decoded.
    testing::write_sideways_heic(dir / "whole.heic", 1, 0);
    std::string bytes = testing::read_file(dir / "whole.heic");
    testing::write_file(dir / "cut.heic", bytes.substr(0, bytes.size() - 200));
    auto cut = job_heic_to_jpg({dir / "whole.heic", dir / "cut.heic"});
    ASSERT_FALSE(cut);
    EXPECT_TRUE(cut.error().starts_with("Không giải mã được ảnh: ")) << cut.error();
    EXPECT_TRUE(fs::exists(dir / "whole.jpg")) << "outputs of earlier photos stay";
    EXPECT_FALSE(fs::exists(dir / "cut.jpg"));
}

TEST(HeifContainer, FindsRotationAndMirrorAndSurvivesDamage) {
    TempDir dir;
    testing::write_sideways_heic(dir / "plain.heic", 1, 6);
    testing::write_sideways_heic(dir / "turned.heic", 6, 0);
    testing::write_sideways_heic(dir / "mirrored.heic", 2, 0);
    std::string plain = testing::read_file(dir / "plain.heic");
    std::string turned = testing::read_file(dir / "turned.heic");
    EXPECT_FALSE(heif_has_transform(plain));
    EXPECT_TRUE(heif_has_transform(turned));
    EXPECT_TRUE(heif_has_transform(testing::read_file(dir / "mirrored.heic")));
    // The thumbnail's own rotation is not the photo's.
    testing::write_sideways_heic(dir / "thumbnail.heic", 1, 6, 6);
    std::string thumbnail = testing::read_file(dir / "thumbnail.heic");
    ASSERT_NE(thumbnail.find("irot"), std::string::npos) << "the fixture holds a rotation";
    EXPECT_FALSE(heif_has_transform(thumbnail));
    EXPECT_TRUE(is_heif_container(plain));
    EXPECT_FALSE(is_heif_container(testing::read_file(dir / "thumbnail.heic").substr(8)));
    // Every cut of the file, and boxes claiming sizes beyond it, end the search without a fault.
    for (std::size_t n = 0; n < turned.size(); n += 7)
        (void)heif_has_transform(std::string_view(turned).substr(0, n));
    std::string huge = turned;
    huge[0] = huge[1] = huge[2] = huge[3] = '\xFF';
    EXPECT_FALSE(heif_has_transform(huge));
    std::string wide = std::string("\0\0\0\x01meta", 8) + std::string(8, '\xFF');
    EXPECT_FALSE(heif_has_transform(wide));
}

TEST(ExifOrientation, ReadsTheFirstDirectorysOrientation) {
    auto block = [](int value, bool lead) {
        std::string tiff("MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 19);
        tiff += static_cast<char>(value);
        tiff += std::string(6, '\0');
        return lead ? std::string("Exif\0\0", 6) + tiff : tiff;
    };
    EXPECT_EQ(exif_orientation(block(6, false)), 6);
    EXPECT_EQ(exif_orientation(block(8, true)), 8);
    EXPECT_EQ(exif_orientation(block(9, false)), std::nullopt);
    EXPECT_EQ(exif_orientation(block(6, false).substr(0, 12)), std::nullopt);
    EXPECT_EQ(exif_orientation(""), std::nullopt);
}

} // namespace
} // namespace orvi
