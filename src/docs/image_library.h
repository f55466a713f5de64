#pragma once
// The image codec library (libvips) as the image jobs use it: started once per process, with the
// decoding limits every job applies and its errors as display text.

#include <vips/vips8>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace orvi {

// Starts libvips once, from whichever job thread comes first.
void ensure_image_library();

// Frees what libvips keeps for the calling thread; job threads are short-lived, so each job holds
// one of these for its thread's lifetime.
class ImageThreadScope {
public:
    ImageThreadScope() { ensure_image_library(); }
    ~ImageThreadScope() { vips_thread_shutdown(); }
    ImageThreadScope(const ImageThreadScope&) = delete;
    ImageThreadScope& operator=(const ImageThreadScope&) = delete;
};

// The largest image the jobs decode: libheif's own limit of 16384 × 16384 pixels, applied to every
// format, since the other loaders would decode a small file that claims a huge size into gigabytes.
inline constexpr std::uint64_t max_image_pixels = 16384ull * 16384ull;

// The message of a libvips error, without the trailing line feeds it carries.
std::string image_error_text(const vips::VError& error);
std::string image_error_text(std::string_view text);

enum class Access { Random, Sequential };

// Opens an image held in memory (header only; pixels are decoded when used, and the bytes must
// outlive the image), its format recognised from the content. Decoding a truncated or damaged
// file fails instead of filling in what is missing. Refused: bytes no loader knows,
// formats that only ImageMagick reads other than BMP (ImageMagick would otherwise run on anything
// that is not an image), and images over max_image_pixels. The error is the library's text.
std::expected<vips::VImage, std::string> open_image_buffer(std::string_view bytes, Access access);

// The image as 8-bit sRGB with four bands (alpha 255 where it has none). Lazy, like every libvips
// operation: errors come when the pixels are computed.
vips::VImage to_rgba8(const vips::VImage& image);

// The image as 8-bit sRGB with three bands; an alpha band is dropped, not composited.
vips::VImage to_rgb8(const vips::VImage& image);

// Bytes that libvips produced into memory it allocated: pixels (rows top down, bands
// interleaved) or an encoded file.
struct PixelBuffer {
    std::unique_ptr<unsigned char, void (*)(void*)> data{nullptr, g_free};
    std::size_t size = 0;
    const unsigned char* begin() const { return data.get(); }
    std::string_view view() const { return {reinterpret_cast<const char*>(data.get()), size}; }
};

// Runs the pipeline into memory. The error is the library's text.
std::expected<PixelBuffer, std::string> image_pixels(const vips::VImage& image);

// Runs the pipeline into an encoded file: suffix ".png" or ".jpg" with the saver's options. The
// error is the library's text.
std::expected<PixelBuffer, std::string> encode_image(const vips::VImage& image, const char* suffix,
                                                     vips::VOption* options);

// The JPEG bytes as a JFIF file: libvips writes no JFIF segment, so the standard APP0 (version
// 1.1, square pixels without a density, no thumbnail) goes in right after the start marker.
std::string jpeg_as_jfif(std::string_view jpeg);

// An image over caller-owned interleaved 8-bit pixels; the bytes must outlive the image.
vips::VImage image_over_pixels(const unsigned char* pixels, int width, int height, int bands);

} // namespace orvi
