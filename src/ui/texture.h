#pragma once
// GPU textures for images drawn by the panels (clipboard thumbnails, PDF pages).
// Call on the UI thread, inside a frame or the application's creation: the window's graphics
// context is current there. Every window shares the textures of the first one.

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <span>

namespace orvi::ui {

// The order of a pixel's four bytes in memory. Bgra is what poppler and most drivers keep, so a
// page uploads without a pass that swaps its bytes.
enum class PixelOrder : unsigned char { Rgba, Bgra };

// Uploads straight (not premultiplied) pixels, width × height × 4 bytes. Null when the size does
// not match or no graphics context is current.
ImTextureID upload_texture(int width, int height, std::span<const std::uint8_t> pixels,
                           PixelOrder order = PixelOrder::Rgba);
void release_texture(ImTextureID texture);

// The same for callers that keep texture ids as integers (0 for none).
std::uintptr_t upload_texture_rgba(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba);
void release_texture(std::uintptr_t texture);

// A texture owned by one object: destroying it releases the texture (on the UI thread, like the
// upload). The id is null when the upload failed or no graphics context was current; the size is
// the image's all the same.
class Texture {
public:
    Texture(ImTextureID id, int width, int height) : m_id(id), m_width(width), m_height(height) {}
    ~Texture() { release_texture(m_id); }
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    ImTextureID id() const { return m_id; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    ImTextureID m_id;
    int m_width, m_height;
};

// Uploads the image into a texture of its own.
std::shared_ptr<const Texture> make_texture(int width, int height, std::span<const std::uint8_t> pixels,
                                            PixelOrder order = PixelOrder::Rgba);

} // namespace orvi::ui
