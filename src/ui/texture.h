#pragma once
// GUI textures made from straight (not premultiplied) RGBA pixels.

#include <cstdint>

namespace orvi::ui {

// Uploads width × height RGBA pixels; the texture id for drawing, 0 when none could be made.
std::uintptr_t upload_texture_rgba(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba);
void release_texture(std::uintptr_t texture);

} // namespace orvi::ui
