/*
 * Turns pixel buffers into OpenGL textures that ImGui can draw, and deletes them again. The
 * integer versions and make_texture go through the same upload and release functions, so the
 * checks of size and context sit in one place. The GL texture name travels as an ImTextureID or an
 * integer, with null or 0 standing for no texture.
 */
#include "ui/texture.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#ifdef _WIN32
#include <windows.h> // <GL/gl.h> needs its WINGDIAPI and APIENTRY
#endif
#include <GL/gl.h>

// Windows' <GL/gl.h> stops at OpenGL 1.1; the values are OpenGL 1.2's.
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace orvi::ui {

ImTextureID upload_texture(int width, int height, std::span<const std::uint8_t> pixels, PixelOrder order) {
    // The product is taken in size_t, not int. A 2 × 3 image must bring exactly 24 bytes.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height * 4)
        return nullptr;
    if (!glfwGetCurrentContext())
        return nullptr;
    GLuint id = 0;
    glGenTextures(1, &id);
    if (!id)
        return nullptr;
    // The old binding is put back after the upload, so drawing code that had a texture bound still
    // finds it.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, order == PixelOrder::Bgra ? GL_BGRA : GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id));
}

void release_texture(ImTextureID texture) {
    if (!texture || !glfwGetCurrentContext())
        return;
    GLuint id = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(texture));
    glDeleteTextures(1, &id);
}

std::uintptr_t upload_texture_rgba(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba) {
    if (!rgba)
        return 0;
    // The length is computed, not measured: `rgba` must point to width × height × 4 readable
    // bytes.
    std::span<const std::uint8_t> pixels(rgba, static_cast<std::size_t>(width) * height * 4);
    return reinterpret_cast<std::uintptr_t>(
        upload_texture(static_cast<int>(width), static_cast<int>(height), pixels));
}

void release_texture(std::uintptr_t texture) {
    release_texture(reinterpret_cast<ImTextureID>(texture));
}

std::shared_ptr<const Texture> make_texture(int width, int height, std::span<const std::uint8_t> pixels,
                                            PixelOrder order) {
    return std::make_shared<const Texture>(upload_texture(width, height, pixels, order), width, height);
}

} // namespace orvi::ui
