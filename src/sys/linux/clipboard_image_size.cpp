/*
 * Finds how many pixels an encoded image declares in its header, without decoding it, so that a
 * caller can refuse a huge one first. The MIME name selects a format, and that format's parser
 * checks the signature, locates the two sides through bounds-checked reads and multiplies them. A
 * truncated header, a wrong signature or a zero side gives no value, never a count of 0. Nothing
 * is shared between calls, and the bytes are borrowed from the caller.
 */
#include "sys/linux/clipboard_image_size.h"

#include <array>
#include <cstdlib>

namespace orvi::sys {

namespace {

enum class Format { Png, Jpeg, Gif, Bmp, Tiff, WebP };

struct TypeName {
    std::string_view mime;
    Format format;
};

// Doubles as the list of accepted types for is_sized_image_type, so a row with a new format also
// needs a parser in image_pixel_count.
constexpr std::array<TypeName, 9> sized_types{{
    {"image/png", Format::Png},
    {"image/jpeg", Format::Jpeg},
    {"image/jpg", Format::Jpeg},
    {"image/gif", Format::Gif},
    {"image/bmp", Format::Bmp},
    {"image/x-bmp", Format::Bmp},
    {"image/x-ms-bmp", Format::Bmp},
    {"image/tiff", Format::Tiff},
    {"image/webp", Format::WebP},
}};

std::optional<Format> format_of(std::string_view mime) {
    for (const TypeName& type : sized_types)
        if (type.mime == mime)
            return type.format;
    return std::nullopt;
}

// Bounds-checked reads; none past the end.
struct Bytes {
    std::string_view data;

    // The bound is tested by subtraction because at + n could wrap. Bytes 00 00 01 00 read as 256
    // here and as 65536 in le.
    std::optional<std::uint64_t> be(std::size_t at, std::size_t n) const {
        if (at > data.size() || n > data.size() - at)
            return std::nullopt;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v = (v << 8) | static_cast<unsigned char>(data[at + i]);
        return v;
    }
    std::optional<std::uint64_t> le(std::size_t at, std::size_t n) const {
        if (at > data.size() || n > data.size() - at)
            return std::nullopt;
        std::uint64_t v = 0;
        for (std::size_t i = n; i > 0; --i)
            v = (v << 8) | static_cast<unsigned char>(data[at + i - 1]);
        return v;
    }
    // substr throws when it starts past the end, so the offset is checked first; a tail that is
    // too short compares unequal.
    bool has(std::size_t at, std::string_view text) const {
        return at <= data.size() && data.substr(at, text.size()) == text;
    }
};

// The parsers pass sides of at most 32 bits, so the product fits in 64.
std::optional<std::uint64_t> area(std::optional<std::uint64_t> w, std::optional<std::uint64_t> h) {
    if (!w || !h || *w == 0 || *h == 0)
        return std::nullopt;
    return *w * *h;
}

std::optional<std::uint64_t> png_size(Bytes b) {
    if (!b.has(0, "\x89PNG\r\n\x1a\n") || !b.has(12, "IHDR"))
        return std::nullopt;
    return area(b.be(16, 4), b.be(20, 4));
}

bool is_jpeg_frame(unsigned marker) {
    // SOF0–SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the segments from marker to marker until a frame header turns up, since metadata of any
// length may come before it. Each round moves forward, so the loop ends.
std::optional<std::uint64_t> jpeg_size(Bytes b) {
    if (!b.has(0, "\xff\xd8"))
        return std::nullopt;
    std::size_t at = 2;
    while (at < b.data.size()) {
        if (static_cast<unsigned char>(b.data[at]) != 0xFF)
            return std::nullopt;
        // A marker may be preceded by extra FF fill bytes.
        while (at < b.data.size() && static_cast<unsigned char>(b.data[at]) == 0xFF)
            ++at;
        if (at >= b.data.size())
            return std::nullopt;
        unsigned marker = static_cast<unsigned char>(b.data[at++]);
        // These markers stand alone, with no length field to skip.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        // The image data (or its end) before any frame header: no size declared.
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt;
        auto length = b.be(at, 2);
        if (!length || *length < 2)
            return std::nullopt;
        // After the length come one byte of sample precision, then the height, then the width.
        if (is_jpeg_frame(marker))
            return area(b.be(at + 5, 2), b.be(at + 3, 2));
        // The length counts its own two bytes: 16 at offset 4 puts the next marker at 20.
        at += static_cast<std::size_t>(*length);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> gif_size(Bytes b) {
    if (!b.has(0, "GIF87a") && !b.has(0, "GIF89a"))
        return std::nullopt;
    return area(b.le(6, 2), b.le(8, 2));
}

std::optional<std::uint64_t> bmp_size(Bytes b) {
    if (!b.has(0, "BM"))
        return std::nullopt;
    auto header = b.le(14, 4);
    if (!header)
        return std::nullopt;
    // The old 12-byte header stores 16-bit sides; the others are read as 32-bit.
    if (*header == 12)
        return area(b.le(18, 2), b.le(20, 2));
    auto w = b.le(18, 4);
    auto h = b.le(22, 4);
    if (!w || !h)
        return std::nullopt;
    // Signed: a negative height is a top-down image; a negative width is invalid.
    auto sw = static_cast<std::int32_t>(static_cast<std::uint32_t>(*w));
    auto sh = static_cast<std::int32_t>(static_cast<std::uint32_t>(*h));
    if (sw <= 0 || sh == 0)
        return std::nullopt;
    // llabs widens first, so even a height of -2147483648 has a magnitude.
    return area(static_cast<std::uint64_t>(sw), static_cast<std::uint64_t>(std::llabs(sh)));
}

std::optional<std::uint64_t> tiff_size(Bytes b) {
    // The explicit length keeps the NUL inside the signature, where a plain literal would be cut
    // short.
    bool little = b.has(0, std::string_view("II*\0", 4));
    if (!little && !b.has(0, std::string_view("MM\0*", 4)))
        return std::nullopt;
    auto read = [&](std::size_t at, std::size_t n) { return little ? b.le(at, n) : b.be(at, n); };
    auto ifd = read(4, 4);
    if (!ifd)
        return std::nullopt;
    auto count = read(static_cast<std::size_t>(*ifd), 2);
    if (!count)
        return std::nullopt;
    std::optional<std::uint64_t> width, height;
    for (std::uint64_t i = 0; i < *count; ++i) {
        // A 2-byte count precedes the 12-byte entries: with the directory at 8, the second entry
        // starts at 22.
        std::size_t entry = static_cast<std::size_t>(*ifd) + 2 + static_cast<std::size_t>(i) * 12;
        auto tag = read(entry, 2);
        auto type = read(entry + 2, 2);
        if (!tag || !type)
            return std::nullopt;
        if (*tag != 256 && *tag != 257)
            continue;
        // SHORT or LONG, stored in the entry itself.
        std::optional<std::uint64_t> value;
        // A SHORT fills the first two bytes of the value field in either byte order, so the offset
        // is the same. Another type leaves the side empty, and area then gives none.
        if (*type == 3)
            value = read(entry + 8, 2);
        else if (*type == 4)
            value = read(entry + 8, 4);
        (*tag == 256 ? width : height) = value;
    }
    return area(width, height);
}

std::optional<std::uint64_t> webp_size(Bytes b) {
    if (!b.has(0, "RIFF") || !b.has(8, "WEBP"))
        return std::nullopt;
    if (b.has(12, "VP8 ")) {
        if (!b.has(23, "\x9d\x01\x2a"))
            return std::nullopt;
        auto w = b.le(26, 2);
        auto h = b.le(28, 2);
        if (!w || !h)
            return std::nullopt;
        // The low 14 bits are the size; the top two hold a scaling hint.
        return area(*w & 0x3FFF, *h & 0x3FFF);
    }
    if (b.has(12, "VP8L")) {
        if (!b.has(20, "\x2f"))
            return std::nullopt;
        auto bits = b.le(21, 4);
        if (!bits)
            return std::nullopt;
        // Both sides are packed as 14-bit fields holding the size minus one: 799 means 800.
        return area((*bits & 0x3FFF) + 1, ((*bits >> 14) & 0x3FFF) + 1);
    }
    if (b.has(12, "VP8X")) {
        auto w = b.le(24, 3);
        auto h = b.le(27, 3);
        if (!w || !h)
            return std::nullopt;
        // The canvas sides are 24-bit, also stored minus one.
        return area(*w + 1, *h + 1);
    }
    return std::nullopt;
}

} // namespace

bool is_sized_image_type(std::string_view mime) {
    return format_of(mime).has_value();
}

// The MIME name alone picks the parser: PNG bytes labelled image/jpeg fail the signature test and
// give none.
std::optional<std::uint64_t> image_pixel_count(std::string_view mime, std::string_view bytes) {
    auto format = format_of(mime);
    if (!format)
        return std::nullopt;
    Bytes b{bytes};
    switch (*format) {
    case Format::Png:
        return png_size(b);
    case Format::Jpeg:
        return jpeg_size(b);
    case Format::Gif:
        return gif_size(b);
    case Format::Bmp:
        return bmp_size(b);
    case Format::Tiff:
        return tiff_size(b);
    case Format::WebP:
        return webp_size(b);
    }
    return std::nullopt;
}

} // namespace orvi::sys
