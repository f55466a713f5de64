#include "docs/image_library.h"

#include <fmt/format.h>

#include <mutex>

namespace orvi {

namespace fs = std::filesystem;
using vips::VImage;

namespace {

// The loaders' complaints about damaged files (libpng warns once per bad row, hundreds of lines
// for one truncated PNG): a damaged image fails its job with the library's error text instead.
void drop_library_warning(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

} // namespace

void ensure_image_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        // VIPS_INIT only fails without a usable GLib type system; every later call then fails
        // with the library's own text, so there is nothing to report here.
        (void)VIPS_INIT("orvi");
        // Jobs read files that the user may change between runs: a cached result would be stale,
        // and a cached decoded photo would stay in memory after its job.
        vips_cache_set_max(0);
        g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, drop_library_warning, nullptr);
    });
}

std::string image_error_text(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    if (text.empty())
        return "lỗi thư viện ảnh";
    return std::string(text);
}

std::string image_error_text(const vips::VError& error) {
    // The library's error buffer is process-wide and only grows: empty it, or the next failure
    // of any job would repeat this one's text.
    vips_error_clear();
    return image_error_text(std::string_view(error.what()));
}

namespace {

// What the library says when no loader knows the bytes.
constexpr std::string_view unknown_format_text = "VipsForeignLoad: buffer is not in a known format";

// ImageMagick reads BMP for libvips; anything else it would accept (scripts, vector formats,
// documents) is no image file of ours.
bool magick_allowed(std::string_view head) {
    return head.size() >= 2 && head[0] == 'B' && head[1] == 'M';
}

bool is_magick(const char* loader) {
    return std::string_view(loader).starts_with("VipsForeignLoadMagick");
}

std::expected<VImage, std::string> checked(VImage image) {
    std::uint64_t pixels =
        static_cast<std::uint64_t>(image.width()) * static_cast<std::uint64_t>(image.height());
    if (pixels > max_image_pixels)
        return std::unexpected(fmt::format("ảnh quá lớn: {} × {} điểm ảnh", image.width(), image.height()));
    return image;
}

VipsAccess access_of(Access access) {
    return access == Access::Sequential ? VIPS_ACCESS_SEQUENTIAL : VIPS_ACCESS_RANDOM;
}

} // namespace

std::expected<VImage, std::string> open_image_buffer(std::string_view bytes, Access access) {
    ensure_image_library();
    const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
    if (loader == nullptr) {
        vips_error_clear();
        return std::unexpected(std::string(unknown_format_text));
    }
    if (is_magick(loader) && !magick_allowed(bytes))
        return std::unexpected(std::string(unknown_format_text));
    try {
        // By default the loaders fill what a truncated or damaged file lacks with grey or black and
        // go on; such an image is a failure here, with the loader's text.
        return checked(VImage::new_from_buffer(
            bytes.data(), bytes.size(), "",
            VImage::option()->set("access", access_of(access))->set("fail_on", VIPS_FAIL_ON_TRUNCATED)));
    } catch (const vips::VError& e) {
        return std::unexpected(image_error_text(e));
    }
}

namespace {

VImage to_srgb8(const VImage& image) {
    VImage out = image;
    if (out.interpretation() != VIPS_INTERPRETATION_sRGB || out.format() != VIPS_FORMAT_UCHAR)
        out = out.colourspace(VIPS_INTERPRETATION_sRGB);
    if (out.format() != VIPS_FORMAT_UCHAR)
        out = out.cast(VIPS_FORMAT_UCHAR);
    // A grey image tagged as colour keeps one band (and maybe alpha) through the conversion.
    // (bandjoin over a list is a static function: the list holds every band.)
    if (out.bands() == 1)
        out = VImage::bandjoin({out, out, out});
    else if (out.bands() == 2)
        out = VImage::bandjoin({out[0], out[0], out[0], out[1]});
    return out;
}

} // namespace

VImage to_rgba8(const VImage& image) {
    VImage out = to_srgb8(image);
    if (out.bands() == 3)
        return out.bandjoin_const({255});
    if (out.bands() > 4)
        return out.extract_band(0, VImage::option()->set("n", 4));
    return out;
}

VImage to_rgb8(const VImage& image) {
    VImage out = to_srgb8(image);
    if (out.bands() > 3)
        return out.extract_band(0, VImage::option()->set("n", 3));
    return out;
}

std::expected<PixelBuffer, std::string> image_pixels(const VImage& image) {
    try {
        PixelBuffer pixels;
        pixels.data.reset(static_cast<unsigned char*>(image.write_to_memory(&pixels.size)));
        return pixels;
    } catch (const vips::VError& e) {
        return std::unexpected(image_error_text(e));
    }
}

std::expected<PixelBuffer, std::string> encode_image(const VImage& image, const char* suffix,
                                                     vips::VOption* options) {
    try {
        PixelBuffer bytes;
        void* data = nullptr;
        image.write_to_buffer(suffix, &data, &bytes.size, options);
        bytes.data.reset(static_cast<unsigned char*>(data));
        return bytes;
    } catch (const vips::VError& e) {
        return std::unexpected(image_error_text(e));
    }
}

std::string jpeg_as_jfif(std::string_view jpeg) {
    static constexpr char app0[] = {'\xFF', '\xE0', 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    if (jpeg.size() < 4 || jpeg.substr(0, 2) != "\xFF\xD8" || jpeg.substr(2, 2) == "\xFF\xE0")
        return std::string(jpeg);
    std::string out;
    out.reserve(jpeg.size() + sizeof app0);
    out.append(jpeg.substr(0, 2));
    out.append(app0, sizeof app0);
    out.append(jpeg.substr(2));
    return out;
}

VImage image_over_pixels(const unsigned char* pixels, int width, int height, int bands) {
    ensure_image_library();
    std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bands;
    VImage image = VImage::new_from_memory(const_cast<unsigned char*>(pixels), size, width, height, bands,
                                           VIPS_FORMAT_UCHAR);
    return image.copy(VImage::option()->set("interpretation",
                                            bands >= 3 ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_B_W));
}

} // namespace orvi
