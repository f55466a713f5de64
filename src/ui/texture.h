#pragma once
// GPU textures for images drawn by the panels (clipboard thumbnails, PDF pages).
// Call on the UI thread, inside a frame or the application's creation: the window's graphics
// context is current there. Every window shares the textures of the first one.

#include <imgui.h>

#include <cstdint>
#include <span>

namespace orvi::ui {

// Uploads straight (not premultiplied) RGBA, width × height × 4 bytes. Null when the size does not
// match or no graphics context is current.
ImTextureID upload_texture(int width, int height, std::span<const std::uint8_t> rgba);
void release_texture(ImTextureID texture);

// The same for callers that keep texture ids as integers (0 for none).
std::uintptr_t upload_texture_rgba(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba);
void release_texture(std::uintptr_t texture);

} // namespace orvi::ui
