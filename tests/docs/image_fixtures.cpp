/*
 * Makes image files for the tests with libvips, libheif and lcms2, and reads finished files back
 * as 8-bit samples or through ImageMagick's identify. Writing and reading through libvips share
 * one call-once start, so a test needs no set-up of its own. The HEIC writers call libheif
 * directly, so that the container orientation, EXIF block, thumbnail and colour profile can be set
 * independently. Their gtest ASSERT checks record a failure in the running test and return from
 * the helper, after which the calling test goes on.
 */
#include "docs/image_fixtures.h"

#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <vips/vips8>

#include <mutex>

namespace orvi::testing {

namespace fs = std::filesystem;
using vips::VImage;

namespace {

// Called at the head of both libvips helpers. The once flag makes repeated calls, also from
// several threads, start the library a single time.
void start_vips() {
    static std::once_flag once;
    std::call_once(once, [] {
        (void)VIPS_INIT("orvi-tests");
        // With no cached operations, loading a path again reads the file again, even when a test
        // has rewritten it under the same name.
        vips_cache_set_max(0);
    });
}

} // namespace

// The pixels are built in memory first, then libvips encodes them in one go; a failed save throws
// from here.
void write_image(const fs::path& path, int w, int h, int bands,
                 const std::function<void(int, int, std::uint8_t*)>& fill, const std::string& options) {
    start_vips();
    // The cast comes first, so the whole product is computed in size_t, not int. The buffer starts
    // at zero, so bands that the callback leaves alone stay 0.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(w) * h * bands);
    // Rows from the top, bands interleaved: with w = 10 and 3 bands, pixel (2, 1) starts at byte
    // (1 * 10 + 2) * 3 = 36.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            fill(x, y, data.data() + (static_cast<std::size_t>(y) * w + x) * bands);
    // libvips refers to this buffer without copying it, so the vector must stay alive and
    // unchanged until the file has been written.
    VImage image = VImage::new_from_memory(data.data(), data.size(), w, h, bands, VIPS_FORMAT_UCHAR);
    // The copy changes only the header tag, not the samples: 1 or 2 bands count as grey, 3 or more
    // as sRGB.
    image = image.copy(VImage::option()->set("interpretation", bands >= 3 ? VIPS_INTERPRETATION_sRGB
                                                                          : VIPS_INTERPRETATION_B_W));
    // The options are joined to the path, "a.jpg" and "[Q=95]" giving "a.jpg[Q=95]", and libvips
    // splits them off again.
    image.write_to_file((path.string() + options).c_str());
}

void write_cut_image(const fs::path& path) {
    fs::path whole = path;
    // Only the front of the name changes; the extension stays, so the whole file gets the same
    // format as the cut one.
    whole.replace_filename("whole-" + path.filename().string());
    write_image(whole, 200, 200, 3, [](int x, int y, std::uint8_t* p) {
        // Unsigned arithmetic wraps by definition, so the noise is the same on every run and
        // platform.
        std::uint32_t v =
            (static_cast<std::uint32_t>(x) * 2654435761u) ^ (static_cast<std::uint32_t>(y) * 2246822519u);
        v ^= v >> 13;
        v *= 3266489917u;
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v >> 16);
    });
    std::string bytes = read_file(whole);
    fs::remove(whole);
    // The division rounds down: 1001 bytes leave 500. The start of the file, with its headers,
    // survives and the tail is lost.
    write_file(path, bytes.substr(0, bytes.size() / 2));
}

Pixels read_pixels(const fs::path& path) {
    start_vips();
    VImage image = VImage::new_from_file(path.c_str());
    // With shift, wider integer samples are scaled down and not clipped: a 16-bit 0x1234 becomes
    // 0x12 instead of 255.
    if (image.format() != VIPS_FORMAT_UCHAR)
        image = image.cast(VIPS_FORMAT_UCHAR, VImage::option()->set("shift", true));
    Pixels pixels;
    pixels.width = image.width();
    pixels.height = image.height();
    pixels.bands = image.bands();
    std::size_t size = 0;
    // libvips hands over a buffer that the caller owns, so it is copied into the vector and then
    // released with g_free.
    void* memory = image.write_to_memory(&size);
    pixels.data.assign(static_cast<std::uint8_t*>(memory), static_cast<std::uint8_t*>(memory) + size);
    g_free(memory);
    return pixels;
}

// The raster is the same for all arguments; the orientations are metadata only, which lets a test
// make container, EXIF and thumbnail disagree.
void write_sideways_heic(const fs::path& path, int container_orientation, int exif_orientation,
                         int thumbnail_orientation) {
    const int w = 64, h = 32;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code,
              heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    ASSERT_EQ(heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code,
              heif_error_Ok);
    heif_image_add_plane(image, heif_channel_interleaved, w, h, 8);
    // libheif may pad its rows, so a row is found by the stride and not by w * 3.
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = plane + y * stride + x * 3;
            // 64 / 4 = 16, so columns 0 to 15 are red.
            bool red = x < w / 4;
            p[0] = red ? 255 : 0;
            p[1] = 0;
            p[2] = red ? 0 : 255;
        }
    heif_encoding_options* options = heif_encoding_options_alloc();
    // The number is cast unchanged, so callers pass the values of libheif's own enum.
    options->image_orientation = static_cast<enum heif_orientation>(container_orientation);
    heif_image_handle* handle = nullptr;
    ASSERT_EQ(heif_context_encode_image(context, image, encoder, options, &handle).code, heif_error_Ok);
    if (exif_orientation != 0) {
        // A big-endian TIFF block with one IFD0 entry: Orientation (0x0112), SHORT, 1 value.
        std::uint8_t exif[] = {'M',  'M',  0, 42, 0, 0, 0, 8, 0, 1,
                               0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, static_cast<std::uint8_t>(exif_orientation),
                               0,    0,    0, 0,  0, 0};
        // EXIF is attached to the handle of an encoded image, so this has to follow the encode
        // call.
        ASSERT_EQ(heif_context_add_exif_metadata(context, handle, exif, sizeof exif).code, heif_error_Ok);
    }
    if (thumbnail_orientation != 0) {
        // The thumbnail is its own item, with its own rotation and mirror properties.
        heif_encoding_options* thumbnail_options = heif_encoding_options_alloc();
        // The main image's options are left alone, so the two orientations can differ. The box of
        // 16 turns 64 × 32 into a 16 × 8 thumbnail.
        thumbnail_options->image_orientation = static_cast<enum heif_orientation>(thumbnail_orientation);
        heif_image_handle* thumbnail = nullptr;
        ASSERT_EQ(
            heif_context_encode_thumbnail(context, image, handle, encoder, thumbnail_options, 16, &thumbnail)
                .code,
            heif_error_Ok);
        heif_image_handle_release(thumbnail);
        heif_encoding_options_free(thumbnail_options);
    }
    // The file is produced from what the context holds now, so metadata and thumbnail must have
    // been added before.
    ASSERT_EQ(heif_context_write_to_file(context, path.c_str()).code, heif_error_Ok);
    heif_image_handle_release(handle);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
}

std::string wide_gamut_icc_profile() {
    cmsCIExyY white{0.3457, 0.3585, 1.0};
    cmsCIExyYTRIPLE primaries{{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    // One curve serves all three channels. lcms2 keeps its own copy in the profile, so the curve
    // is freed once, straight after the profile is made.
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    // The first call has no buffer and only reports the size; the second fills a string of that
    // size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

void write_flat_heic(const fs::path& path, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                     const std::string& icc) {
    const int w = 16, h = 16;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code,
              heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image* image = nullptr;
    ASSERT_EQ(heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code,
              heif_error_Ok);
    heif_image_add_plane(image, heif_channel_interleaved, w, h, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = plane + y * stride + x * 3;
            p[0] = r, p[1] = g, p[2] = b;
        }
    // The profile belongs to the image and must be set before encoding to reach the file. An empty
    // string skips the call and leaves the photo untagged.
    if (!icc.empty()) {
        ASSERT_EQ(heif_image_set_raw_color_profile(image, "prof", icc.data(), icc.size()).code,
                  heif_error_Ok);
    }
    heif_image_handle* handle = nullptr;
    ASSERT_EQ(heif_context_encode_image(context, image, encoder, nullptr, &handle).code, heif_error_Ok);
    ASSERT_EQ(heif_context_write_to_file(context, path.c_str()).code, heif_error_Ok);
    heif_image_handle_release(handle);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
}

std::string identify(const fs::path& path, const std::string& format) {
    RunResult result = run({"identify", "-format", format, path.string()});
    std::string out = result.out;
    // Only newlines and spaces are trimmed, so "CMYK\n" becomes "CMYK"; the empty check keeps
    // back() off an empty string.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

} // namespace orvi::testing
