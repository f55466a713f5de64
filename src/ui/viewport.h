#pragma once
// The shell's native windows: each one a GLFW window with its own ImGui context on the shared font
// atlas, its input forwarded by hand; the main window and the second windows the frames ask for.

#include "sys/window.h"
#include "ui/fonts.h"
#include "ui/frame.h"
#include "ui/input_queue.h"

#include <imgui.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct GLFWwindow;

namespace orvi::ui {

// One native window with its own ImGui context. The GLFW callbacks are forwarded by hand, after
// switching to the window's context, so that several windows can share the one UI thread; keys,
// characters, buttons, the pointer and the wheel wait in the window's queue for its frames.
struct Viewport {
    GLFWwindow* window = nullptr;
    ImGuiContext* imgui = nullptr;
    InputQueue queue;
    std::vector<std::string> drops;
    bool input = false;    // something happened that needs a frame
    bool dragging = false; // files were dragged over the window at the last check
    std::optional<std::chrono::steady_clock::time_point> last_frame;
    bool backend_glfw = false, backend_gl = false;
};

// A second native window: its own GL context (sharing the main one's objects: fonts, textures) and
// its own ImGui context on the shared atlas, with the main window's style.
struct SecondWindow {
    Viewport vp;
    std::string title;
    bool shown = false; // asked for by the current frame of the main window
    bool uploaded = false;
};

// Gives `window` a toolkit context of its own on the shared atlas, its input callbacks and the GL
// backend; the window's GL context is current. The island keeps no toolkit state on disk.
void open_viewport(Viewport& vp, GLFWwindow* window, ImFontAtlas* atlas, FontRegistry& fonts);
// Ends what open_viewport began; the window's GL context is current.
void close_viewport(Viewport& vp);

// Hands the window's next run of queued input to its ImGui context, after the GLFW backend's
// NewFrame (which reads the live button and pointer state, put back here to the queue's).
void hand_input_to_frame(Viewport& vp);

sys::NativeWindow native_of(GLFWwindow* window);
MonitorArea primary_monitor();
float pixels_per_point(GLFWwindow* window);

// Frees the atlas's RGBA copy when the alpha copy can make it again.
void drop_atlas_rgba_copy(ImFontAtlas& atlas);

// Opens a second window with the main window's style; none when the window system refuses it.
std::unique_ptr<SecondWindow> open_second_window(const ViewportOptions& options, GLFWwindow* main_window,
                                                 FontRegistry& fonts);
void close_second_window(SecondWindow& second);

} // namespace orvi::ui
