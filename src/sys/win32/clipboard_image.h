#pragma once
// Clipboard images on Windows: device-independent bitmaps and PNG bytes to and from RGBA.

#include "sys/clipboard.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvi::sys::win32 {

// A packed DIB (a BITMAPINFOHEADER or BITMAPV5HEADER and its pixels) as RGBA: uncompressed 24- and
// 32-bit pixels, and 32-bit with the standard bit fields. None for anything else or for more than
// max_pixels pixels. 32-bit pixels whose alpha bytes are all zero are taken as opaque.
std::optional<ClipboardImage> rgba_from_dib(std::span<const std::uint8_t> dib, std::uint64_t max_pixels);

// A packed DIB with a BITMAPV5HEADER (top-down, 32 bits, straight alpha) of RGBA pixels.
std::vector<std::uint8_t> dib_from_rgba(std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> rgba);

// RGBA pixels as PNG bytes (straight alpha), encoded by the Windows Imaging Component; empty when
// the size does not match the pixels or the encoder fails.
std::vector<std::uint8_t> png_from_rgba(std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> rgba);

// PNG bytes decoded by the Windows Imaging Component; none when they are no readable image or
// have more than max_pixels pixels.
std::optional<ClipboardImage> rgba_from_png(std::span<const std::uint8_t> png, std::uint64_t max_pixels);

} // namespace orvi::sys::win32
