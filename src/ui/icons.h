#pragma once
// The window and tray icons: the logo mark rasterised to straight RGBA.

#include <cstdint>
#include <span>
#include <vector>

namespace orvi {

// 64 × 64 RGBA (16,384 bytes): the island window's icon.
std::span<const std::uint8_t> island_icon_rgba();
// 32 × 32 RGBA (4,096 bytes): the tray icon and the PDF viewer's window icon.
std::span<const std::uint8_t> small_icon_rgba();

// The logo mark filling a size × size square, 4 × 4 samples per pixel.
std::vector<std::uint8_t> rasterize_hex_mark(int size);

} // namespace orvi
