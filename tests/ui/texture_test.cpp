// Textures uploaded into a real OpenGL context on a private X server, read back as RGBA.

#include "ui/texture.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/session.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <vector>

namespace orvi::ui {
namespace {

class TextureUpload : public ::testing::Test {
protected:
    void SetUp() override {
        m_env.set("DISPLAY", m_x.display());
        ASSERT_TRUE(glfwInit());
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        m_window = glfwCreateWindow(16, 16, "textures", nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        glfwMakeContextCurrent(m_window);
    }
    // GLFW stays initialised until the process ends: terminating it unloads the OpenGL driver,
    // whose allocations kept for the process then belong to no library that the leak checker's
    // list of library leaks could name.
    void TearDown() override {
        if (m_window)
            glfwDestroyWindow(m_window);
    }
    // The texture's pixels as OpenGL holds them, in R, G, B, A order.
    static std::vector<std::uint8_t> read_back(ImTextureID texture, int width, int height) {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(texture)));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return out;
    }

    testing::XvfbServer m_x;
    testing::ScopedEnv m_env;
    GLFWwindow* m_window = nullptr;
};

TEST_F(TextureUpload, EachPixelOrderArrivesAsTheColoursItDescribes) {
    // Three pixels, red, green and a half-transparent blue, written in each order.
    const std::vector<std::uint8_t> rgba{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128};
    const std::vector<std::uint8_t> bgra{0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 128};
    struct Case {
        PixelOrder order;
        const std::vector<std::uint8_t>& pixels;
    };
    for (const Case& c : {Case{PixelOrder::Rgba, rgba}, Case{PixelOrder::Bgra, bgra}}) {
        auto texture = make_texture(3, 1, c.pixels, c.order);
        ASSERT_NE(texture->id(), nullptr);
        EXPECT_EQ(read_back(texture->id(), 3, 1), rgba) << (c.order == PixelOrder::Bgra ? "BGRA" : "RGBA");
    }
    // A block of the wrong size is refused in either order.
    EXPECT_EQ(upload_texture(2, 2, bgra, PixelOrder::Bgra), nullptr);
}

} // namespace
} // namespace orvi::ui
