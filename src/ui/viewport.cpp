/*
 * Ties a GLFW window to an ImGui context of its own and carries input from one to the other.
 * GLFW's callbacks find the Viewport through the window's user pointer; pointer, button, wheel,
 * key and character events wait in its queue, while focus and cursor-enter events go to the ImGui
 * backend at once. hand_input_to_frame then gives ImGui one frame's share of the queue. Second
 * windows share the main window's GL objects and font atlas, and opening one leaves the main
 * window's contexts current.
 */
#include "ui/viewport.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#ifdef _WIN32
#define GLFW_EXPOSE_NATIVE_WIN32
#else
#define GLFW_EXPOSE_NATIVE_X11
#endif
#ifdef _WIN32
#include <windows.h> // <GL/gl.h> needs its WINGDIAPI and APIENTRY
#endif
#include <GL/gl.h>
#include <GLFW/glfw3native.h>

#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <utility>

namespace orvi::ui {

namespace {

Viewport* viewport_of(GLFWwindow* window) {
    return static_cast<Viewport*>(glfwGetWindowUserPointer(window));
}

// Runs `forward` in the window's own ImGui context, then restores the previous one, since another
// window's context may be current when GLFW calls back. It marks input even when `forward` is
// empty, which is how a refresh or resize gets the loop to draw.
template <typename F> void with_context(GLFWwindow* window, F&& forward) {
    Viewport* vp = viewport_of(window);
    if (!vp)
        return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(vp->imgui);
    forward();
    ImGui::SetCurrentContext(previous);
    vp->input = true;
}

void queue_input(GLFWwindow* window, const InputEvent& event) {
    Viewport* vp = viewport_of(window);
    if (!vp)
        return;
    vp->queue.push(event);
    vp->input = true;
}

void install_callbacks(GLFWwindow* window) {
    glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int focused) {
        with_context(w, [&] { ImGui_ImplGlfw_WindowFocusCallback(w, focused); });
    });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int entered) {
        with_context(w, [&] { ImGui_ImplGlfw_CursorEnterCallback(w, entered); });
    });
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double x, double y) {
        queue_input(w, {.kind = InputEvent::Kind::pointer, .x = x, .y = y});
    });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int) {
        queue_input(w, {.kind = InputEvent::Kind::button, .code = button, .down = action == GLFW_PRESS});
    });
    glfwSetScrollCallback(window, [](GLFWwindow* w, double dx, double dy) {
        queue_input(w, {.kind = InputEvent::Kind::wheel, .x = dx, .y = dy});
    });
    glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int scancode, int action, int mods) {
        // A repeat counts as down, so ImGui receives a held key as further presses. The modifier
        // range covers left and right shift, control, alt and super.
        queue_input(w, {.kind = InputEvent::Kind::key,
                        .code = key,
                        .down = action != GLFW_RELEASE,
                        .scancode = scancode,
                        .mods = mods,
                        .modifier = key >= GLFW_KEY_LEFT_SHIFT && key <= GLFW_KEY_RIGHT_SUPER});
    });
    glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int c) {
        queue_input(w, {.kind = InputEvent::Kind::character, .code = static_cast<int>(c)});
    });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { with_context(w, [] {}); });
    glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int, int) { with_context(w, [] {}); });
    glfwSetDropCallback(window, [](GLFWwindow* w, int count, const char** paths) {
        Viewport* vp = viewport_of(w);
        if (!vp)
            return;
        // The path strings are GLFW's and last only for this callback; the drops wait in the
        // viewport until start_frame moves them into a frame.
        for (int i = 0; i < count; ++i)
            if (paths[i])
                vp->drops.emplace_back(paths[i]);
        vp->input = true;
    });
}

} // namespace

// Runs between ImGui_ImplGlfw_NewFrame and start_frame, with the viewport's context current. The
// position set here is still unscaled; start_frame divides it by the pixels per point, so (300,
// 80) at scale 2 becomes (150, 40).
void hand_input_to_frame(Viewport& vp) {
    for (const InputEvent& e : vp.queue.take_frame()) {
        switch (e.kind) {
        case InputEvent::Kind::key:
            ImGui_ImplGlfw_KeyCallback(vp.window, e.code, e.scancode, e.down ? GLFW_PRESS : GLFW_RELEASE,
                                       e.mods);
            break;
        case InputEvent::Kind::character:
            ImGui_ImplGlfw_CharCallback(vp.window, static_cast<unsigned int>(e.code));
            break;
        case InputEvent::Kind::wheel:
            ImGui_ImplGlfw_ScrollCallback(vp.window, e.x, e.y);
            break;
        case InputEvent::Kind::button:
        case InputEvent::Kind::pointer:
            break; // handed on as state, below
        }
    }
    ImGuiIO& io = ImGui::GetIO();
    for (int b = 0; b < IM_ARRAYSIZE(io.MouseDown); ++b)
        io.MouseDown[b] = vp.queue.button_down(b);
    // While events still wait, the pointer is where the ones taken left it (a press is seen where it
    // happened); otherwise the backend's live position stands, which also knows when the pointer
    // has left the window.
    if (vp.queue.waiting())
        if (auto p = vp.queue.pointer())
            io.MousePos = ImVec2(static_cast<float>(p->x), static_cast<float>(p->y));
}

// Gives `window` a toolkit context of its own on the shared atlas, its input callbacks and the GL
// backend; the window's GL context is current. The island keeps no toolkit state on disk.
void open_viewport(Viewport& vp, GLFWwindow* window, ImFontAtlas* atlas, FontRegistry& fonts) {
    vp.window = window;
    // A context created on a given atlas does not own it, so destroying one window's context
    // leaves the atlas to the others.
    vp.imgui = ImGui::CreateContext(atlas);
    // CreateContext keeps a context that is already current, so a second window needs this
    // explicit switch.
    ImGui::SetCurrentContext(vp.imgui);
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().LogFilename = nullptr;
    attach_font_registry(fonts);
    // The callbacks use this address, so `vp` must not move while the window has it.
    glfwSetWindowUserPointer(window, &vp);
    // With false the backend installs no callbacks; install_callbacks sets them, so keys and mouse
    // events pass through the queue first.
    vp.backend_glfw = ImGui_ImplGlfw_InitForOpenGL(window, false);
    install_callbacks(window);
    vp.backend_gl = ImGui_ImplOpenGL3_Init("#version 330 core");
}

// Ends what open_viewport began; the window's GL context is current.
void close_viewport(Viewport& vp) {
    ImGui::SetCurrentContext(vp.imgui);
    // Only a backend that started is shut down, and before the context it is attached to goes.
    if (vp.backend_gl)
        ImGui_ImplOpenGL3_Shutdown();
    if (vp.backend_glfw)
        ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext(vp.imgui);
}

sys::NativeWindow native_of(GLFWwindow* window) {
#ifdef _WIN32
    // Windows has no display connection to pass, so the first value is 0.
    return {0, reinterpret_cast<std::uintptr_t>(glfwGetWin32Window(window))};
#else
    return {reinterpret_cast<std::uintptr_t>(glfwGetX11Display()),
            static_cast<std::uintptr_t>(glfwGetX11Window(window))};
#endif
}

// Without a monitor or a video mode, the fields not filled in keep MonitorArea's defaults.
MonitorArea primary_monitor() {
    MonitorArea area;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        glfwGetMonitorPos(monitor, &area.x, &area.y);
        if (const GLFWvidmode* mode = glfwGetVideoMode(monitor)) {
            area.width = mode->width;
            area.height = mode->height;
        }
    }
    return area;
}

float pixels_per_point(GLFWwindow* window) {
    float sx = 1, sy = 1;
    glfwGetWindowContentScale(window, &sx, &sy);
    // Callers divide by the result, so it must never be zero or negative.
    return sx > 0 ? sx : 1;
}

// Frees the atlas's RGBA copy when the alpha copy can make it again.
void drop_atlas_rgba_copy(ImFontAtlas& atlas) {
    if (!atlas.TexPixelsAlpha8 || !atlas.TexPixelsRGBA32)
        return;
    ImGui::MemFree(atlas.TexPixelsRGBA32);
    atlas.TexPixelsRGBA32 = nullptr;
}

std::unique_ptr<SecondWindow> open_second_window(const ViewportOptions& options, GLFWwindow* main_window,
                                                 FontRegistry& fonts) {
    // GLFW keeps hints between windows; without the reset, the main window's settings, such as no
    // decoration or always on top, would carry over.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "Orvi");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "Orvi");
    // Sizes are points; the window system counts pixels.
    float p = pixels_per_point(main_window);
    auto pixels = [p](int points) {
        // Rounds to the nearest pixel: 301 points at scale 1.5 give 451.5, plus 0.5 is 452. The
        // minimum of 1 is there because GLFW refuses a window of zero size.
        return std::max(1, static_cast<int>(static_cast<float>(points) * p + 0.5f));
    };
    GLFWwindow* window = glfwCreateWindow(pixels(options.width), pixels(options.height),
                                          options.title.c_str(), nullptr, main_window);
    if (!window)
        return nullptr;
    if (options.min_width > 0 || options.min_height > 0)
        glfwSetWindowSizeLimits(window, options.min_width > 0 ? pixels(options.min_width) : GLFW_DONT_CARE,
                                options.min_height > 0 ? pixels(options.min_height) : GLFW_DONT_CARE,
                                GLFW_DONT_CARE, GLFW_DONT_CARE);
    // An icon whose byte count does not fit its size is skipped; 32 × 32 needs 4096 bytes.
    if (options.icon_size > 0 &&
        options.icon_rgba.size() == static_cast<std::size_t>(options.icon_size) * options.icon_size * 4) {
        GLFWimage icon{options.icon_size, options.icon_size,
                       const_cast<unsigned char*>(options.icon_rgba.data())};
        glfwSetWindowIcon(window, 1, &icon);
    }

    auto second = std::make_unique<SecondWindow>();
    second->title = options.title;
    // Style, atlas and context are read before open_viewport, which makes the new context current.
    ImGuiStyle style = ImGui::GetStyle();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ImGuiContext* main_context = ImGui::GetCurrentContext();
    glfwMakeContextCurrent(window);
    // The interval belongs to the current GL context, so it is set after the switch. This window
    // is shown inside the main window's frame, which a wait for the display would hold up.
    glfwSwapInterval(0);
    open_viewport(second->vp, window, atlas, fonts);
    ImGui::GetStyle() = style;
    glfwMakeContextCurrent(main_window);
    ImGui::SetCurrentContext(main_context);
    return second;
}

// Afterwards neither a GL nor an ImGui context is current, so the caller has to make the main
// window's current again.
void close_second_window(SecondWindow& second) {
    Viewport& vp = second.vp;
    glfwMakeContextCurrent(vp.window);
    close_viewport(vp);
    // From here a callback would find null and return, instead of using the destroyed ImGui
    // context.
    glfwSetWindowUserPointer(vp.window, nullptr);
    glfwDestroyWindow(vp.window);
}

} // namespace orvi::ui
