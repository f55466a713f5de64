/*
 * Compresses images or converts them to PNG or JPEG beside their originals, the tool id choosing
 * size, format and quality. Each image is read, opened lazily, shrunk if the tool asks for it,
 * encoded and written as a new file; the first failure ends the batch and leaves earlier outputs
 * in place. Because libvips works lazily, much of the decoding happens inside the encoder, so
 * errors can surface late, either as exceptions or as std::expected texts. job_convert_images
 * wraps the same work in an ImageThreadScope.
 */
#include "docs/image_convert.h"

#include "base/fs_path.h"
#include "base/text.h"
#include "docs/image_library.h"
#include "docs/image_output.h"
#include "docs/job_input.h"
#include "docs/output_path.h"
#include "sys/files.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <system_error>

namespace orvi {

namespace fs = std::filesystem;
using vips::VImage;

namespace {

constexpr int size_limit = 2560;
constexpr int compression_quality = 75;
constexpr int conversion_quality = 90;

} // namespace

std::string flatten_onto_white(std::span<const unsigned char> rgba) {
    // Four bytes make a pixel, with no padding between rows; an incomplete group at the end is
    // ignored.
    std::size_t pixels = rgba.size() / 4;
    std::string rgb(pixels * 3, '\0');
    for (std::size_t i = 0; i < pixels; ++i) {
        unsigned a = rgba[i * 4 + 3];
        // Mixes each channel with white by its alpha and rounds down. A value of 100 at alpha 128
        // gives (127 * 255 + 100 * 128) / 255 = 177; alpha 0 gives 255 and alpha 255 leaves the
        // value as it is.
        for (std::size_t c = 0; c < 3; ++c)
            rgb[i * 3 + c] = static_cast<char>(((255 - a) * 255 + rgba[i * 4 + c] * a) / 255);
    }
    return rgb;
}

std::optional<PixelSize> compressed_size(int width, int height) {
    // No size means "leave it alone": images are never enlarged, and a longer side of exactly 2560
    // stays.
    if (std::max(width, height) <= size_limit)
        return std::nullopt;
    // The smaller ratio makes both sides fit. For 4000 × 3000 the ratios are 0.64 and about 0.853,
    // so r is 0.64 and the result 2560 × 1920.
    double r = std::min(static_cast<double>(size_limit) / width, static_cast<double>(size_limit) / height);
    // std::round takes halves away from zero.
    int w = std::max(1, static_cast<int>(std::round(width * r)));
    // Keeps very thin images alive: 10000 × 1 has r = 0.256, its height rounds to 0 and is raised
    // to 1.
    int h = std::max(1, static_cast<int>(std::round(height * r)));
    return PixelSize{w, h};
}

std::uint64_t saving_percent(std::uint64_t before, std::uint64_t after) {
    // A zero size would divide by zero, and for an output that grew the unsigned subtraction below
    // could wrap to a huge number.
    if (before == 0 || after > before)
        return 0;
    // The remaining share is rounded down, so the saving is rounded up: 1000 bytes to 335 leaves
    // 33 and reports 67.
    return 100 - after * 100 / before;
}

namespace {

struct Converted {
    fs::path output;
    std::uint64_t before = 0, after = 0;
};

bool has_transparent_pixel(const VImage& image) {
    // Band 3 is alpha. An alpha channel that is 255 everywhere does not count as transparent.
    // min() has to compute all pixels and can throw VError, so callers need a handler.
    return to_rgba8(image)[3].min() < 255.0;
}

std::expected<PixelBuffer, std::string> encode_png(const VImage& image) {
    return encode_image(to_rgba8(image), ".png",
                        VImage::option()
                            ->set("compression", 6)
                            ->set("filter", VIPS_FOREIGN_PNG_FILTER_ALL)
                            ->set("strip", true));
}

// Baseline JPEG with every component sampled 1 × 1 and libjpeg's standard tables at `quality`.
std::expected<PixelBuffer, std::string> encode_jpeg(const VImage& image, int quality) {
    auto save = [&](const VImage& rgb) {
        return encode_image(rgb, ".jpg",
                            VImage::option()
                                ->set("Q", quality)
                                ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF)
                                ->set("optimize_coding", false)
                                ->set("interlace", false)
                                ->set("strip", true));
    };
    // JPEG has no alpha channel, so only images that carry one take the longer way below.
    if (!image.has_alpha())
        return save(to_rgb8(image));
    // Transparent pixels go onto white by our own integer rule, not the library's compositing.
    auto rgba = image_pixels(to_rgba8(image));
    if (!rgba)
        return std::unexpected(rgba.error());
    int w = image.width(), h = image.height();
    std::string rgb = flatten_onto_white(std::span(rgba->begin(), rgba->size));
    // Drops the RGBA pixels before encoding, which needs only `rgb`; the two need not be held
    // together while the encoder runs.
    rgba = {};
    return save(image_over_pixels(reinterpret_cast<const unsigned char*>(rgb.data()), w, h, 3));
}

std::expected<Converted, std::string> convert_one(const fs::path& path, DocTool tool) {
    auto fail = [&](const std::string& text) { return std::unexpected(failure_of_file(path, text)); };
    // Read as one regular file (never a device or a pipe that could block the job); the bytes stay
    // alive while the pipeline decodes them.
    sys::InputResult read = sys::read_input_file(path, max_job_input_bytes);
    if (read.outcome != sys::InputOutcome::Read)
        return fail(sys::input_failure_reason(read));
    // Sequential access lets libvips stream the rows instead of keeping the whole image, but they
    // can then be read only once, from top to bottom.
    auto opened = open_image_buffer(read.bytes, Access::Sequential);
    if (!opened)
        return fail(opened.error());
    VImage image = *opened;
    std::expected<PixelBuffer, std::string> encoded;
    // For compression this starts as false, meaning JPEG; only the transparency test below can
    // turn it to PNG.
    bool png = tool == tool_images_to_png;
    try {
        if (tool == tool_compress_images && image.has_alpha()) {
            // The transparency test and the encoder both read the pixels: decode them once.
            image = image.copy_memory();
            png = has_transparent_pixel(image);
        }
        // Runs after the transparency test, which therefore sees the full-size pixels. Each axis
        // has its own scale because the sides were rounded separately: 10000 × 1 is scaled by
        // 0.256 across and by 1 down.
        if (tool == tool_compress_images) {
            if (auto size = compressed_size(image.width(), image.height()))
                image = image.resize(static_cast<double>(size->width) / image.width(),
                                     VImage::option()
                                         ->set("vscale", static_cast<double>(size->height) / image.height())
                                         ->set("kernel", VIPS_KERNEL_LANCZOS3)
                                         // No box pre-shrink for large factors: Lanczos3 all the way.
                                         ->set("gap", 0.0));
        }
        int quality = tool == tool_compress_images ? compression_quality : conversion_quality;
        encoded = png ? encode_png(image) : encode_jpeg(image, quality);
    } catch (const vips::VError& e) {
        return fail(image_error_text(e));
    }
    // Pixels are decoded while they are encoded, so a damaged input shows up here.
    if (!encoded)
        return fail(encoded.error());

    std::string stem = file_stem_or_default(path);
    // The suffix sets the compressed copy's name apart from the original, which lies in the same
    // folder and may have the same extension.
    if (tool == tool_compress_images)
        stem += " (nén)";
    // Only JPEG data goes through this step; PNG bytes are written as they were encoded.
    std::string jfif = png ? std::string() : jpeg_as_jfif(encoded->view());
    auto output =
        write_new_output(parent_dir_or_dot(path), stem, png ? "png" : "jpg", png ? encoded->view() : jfif);
    if (!output)
        return std::unexpected(output.error());
    return Converted{*output, file_size_of(path), file_size_of(*output)};
}

} // namespace

JobOutcome convert_images(const std::vector<fs::path>& images, DocTool tool) {
    // Precondition: any other id would be treated as a JPEG conversion, since the code below
    // compares only with the compress and PNG tools.
    assert((tool == tool_compress_images || tool == tool_images_to_png || tool == tool_images_to_jpg) &&
           "only the three image tools convert images");
    if (images.empty())
        return std::unexpected(std::string("không có ảnh"));
    std::uint64_t before = 0, after = 0;
    fs::path last;
    for (const fs::path& path : images) {
        auto converted = convert_one(path, tool);
        if (!converted)
            return std::unexpected(converted.error());
        before += converted->before;
        after += converted->after;
        last = converted->output;
    }
    if (tool == tool_compress_images)
        return JobSuccess{last, fmt::format("{} → {} (\u2212{}%)", format_size(before), format_size(after),
                                            saving_percent(before, after))};
    return JobSuccess{last, fmt::format("{} ảnh · cạnh file gốc", images.size())};
}

JobOutcome job_convert_images(std::vector<fs::path> images, DocTool tool) {
    ImageThreadScope scope;
    JobOutcome outcome = convert_images(images, tool);
    // The outcome no longer needs the list, so its memory is given back here, while the scope is
    // still active.
    images.clear();
    images.shrink_to_fit();
    return outcome;
}

} // namespace orvi
