#include "ui/shell.h"

#include "ui/viewport.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#ifdef _WIN32
#include <windows.h> // <GL/gl.h> needs its WINGDIAPI and APIENTRY
#endif
#include <GL/gl.h>

#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include "sys/window.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace orvi::ui {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double frame_interval = 1.0 / 60; // pacing of back-to-back frames (animations)

// GLFW reports errors through a callback without user data; start-up keeps the last one.
struct ErrorSlot {
    std::mutex mutex;
    std::string text;
};
ErrorSlot& glfw_errors() {
    static ErrorSlot slot;
    return slot;
}
void on_glfw_error(int code, const char* text) {
    std::lock_guard lock(glfw_errors().mutex);
    glfw_errors().text = "GLFW error " + std::to_string(code) + ": " + (text ? text : "");
}
std::string last_glfw_error(const char* fallback) {
    std::lock_guard lock(glfw_errors().mutex);
    return glfw_errors().text.empty() ? fallback : glfw_errors().text;
}

class Loop {
public:
    Loop(FontRegistry& fonts, RepaintHandle repaint, const std::atomic<bool>& display_lost)
        : m_fonts(fonts), m_repaint(std::move(repaint)), m_display_lost(display_lost) {}

    void render(Viewport& vp, Application& app, double dt) {
        if (adopt_baked_fonts(m_fonts))
            point_contexts_at_atlas(vp);
        glfwMakeContextCurrent(vp.window);
        ImGui::SetCurrentContext(vp.imgui);
        ImGui_ImplOpenGL3_NewFrame();
        if (m_fonts.dirty && vp.backend_gl) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
            // The GPU holds the atlas now; its RGBA copy is megabytes. The alpha copy stays: a second
            // window's renderer uploads the atlas again, inside a frame, where it cannot be rebuilt.
            drop_atlas_rgba_copy(*ImGui::GetIO().Fonts);
            m_fonts.dirty = false;
        }
        ImGui_ImplGlfw_NewFrame();
        hand_input_to_frame(vp);

        Frame frame = start_frame(vp, dt);
        frame.files_hovered = vp.dragging;
        for (auto& [id, second] : m_second)
            second->shown = false;
        frame.viewport_host = [this, &vp](const ViewportOptions& options, const ViewportBody& body) {
            return show_second_window(vp, options, body);
        };

        ImGui::NewFrame();
        app.update(frame);
        ImGui::Render();

        present(vp, app.clear_color(), frame);

        if (frame.commands.mouse_passthrough && frame.native)
            sys::window_set_mouse_passthrough(*frame.native, *frame.commands.mouse_passthrough);
        if (frame.commands.focus)
            glfwFocusWindow(vp.window);
        if (frame.commands.close)
            glfwSetWindowShouldClose(vp.window, GLFW_TRUE);
        close_unshown_second_windows(vp);
    }

    // Closes every second window (at the end of the loop).
    void close_second_windows(Viewport& main) {
        for (auto& [id, second] : m_second)
            second->shown = false;
        close_unshown_second_windows(main);
    }

    void run(Viewport& vp, Application& app) {
        m_start = glfwGetTime();
        int frames = 2; // the first frame places the window
        while (!glfwWindowShouldClose(vp.window) && !m_display_lost.load()) {
            if (frames > 0) {
                render(vp, app, frame_step(vp));
                --frames;
                if (input_waiting(vp)) {
                    // Input came faster than frames: the next frames take the rest (and what comes
                    // meanwhile, in its order), then one more lets the states settle.
                    glfwPollEvents();
                    clear_input_flags(vp);
                    frames = 2;
                }
                continue;
            }
            wait(vp);
            if (m_display_lost.load())
                break;
            auto deadline = m_repaint.peek_deadline();
            bool due = deadline && *deadline <= Clock::now();
            bool dragging = sys::window_files_dragged_over(native_of(vp.window));
            bool drag_changed = dragging != vp.dragging;
            vp.dragging = dragging;
            bool second_input = false;
            for (auto& [id, second] : m_second)
                second_input = std::exchange(second->vp.input, false) || second_input;
            if (vp.input || second_input || due || drag_changed || !vp.drops.empty()) {
                m_repaint.take_deadline();
                vp.input = false;
                frames = 2;
            }
        }
    }

private:
    // After a new atlas was adopted, between frames: every context draws from it. The main
    // renderer uploads it in this frame (the registry is dirty); second windows draw with the
    // main renderer's texture, which their shared GL objects see.
    void point_contexts_at_atlas(Viewport& main) {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(main.imgui);
        ImGui::GetIO().Fonts = m_fonts.atlas.get();
        for (auto& [id, second] : m_second) {
            ImGui::SetCurrentContext(second->vp.imgui);
            ImGui::GetIO().Fonts = m_fonts.atlas.get();
        }
        ImGui::SetCurrentContext(previous);
    }

    bool input_waiting(const Viewport& main) const {
        if (main.queue.waiting())
            return true;
        return std::any_of(m_second.begin(), m_second.end(),
                           [](const auto& entry) { return entry.second->vp.queue.waiting(); });
    }

    void clear_input_flags(Viewport& main) {
        main.input = false;
        for (auto& [id, second] : m_second)
            second->vp.input = false;
    }

    // Draws one frame of the second window inside the main window's frame, then makes the main
    // window's GL and ImGui contexts current again.
    bool show_second_window(Viewport& main, const ViewportOptions& options, const ViewportBody& body) {
        auto& second = m_second[options.id];
        ImFontAtlas* atlas = ImGui::GetIO().Fonts;
        // The second renderer creates its own copy of the font texture and points the shared atlas
        // at it; the main window keeps drawing from its own.
        ImTextureID main_fonts = atlas->TexID;
        if (!second) {
            second = open_second_window(options, main.window, m_fonts);
            if (!second) {
                m_second.erase(options.id);
                return false;
            }
        }
        second->shown = true;
        if (second->title != options.title) {
            second->title = options.title;
            glfwSetWindowTitle(second->vp.window, options.title.c_str());
        }
        ImGuiContext* main_context = ImGui::GetCurrentContext();
        render_second_window(*second, body);
        atlas->SetTexID(main_fonts);
        glfwMakeContextCurrent(main.window);
        ImGui::SetCurrentContext(main_context);
        return true;
    }

    void render_second_window(SecondWindow& second, const ViewportBody& body) {
        Viewport& vp = second.vp;
        double dt = frame_step(vp);

        glfwMakeContextCurrent(vp.window);
        ImGui::SetCurrentContext(vp.imgui);
        ImGui_ImplOpenGL3_NewFrame();
        if (!second.uploaded) {
            drop_atlas_rgba_copy(*ImGui::GetIO().Fonts);
            second.uploaded = true;
        }
        ImGui_ImplGlfw_NewFrame();
        hand_input_to_frame(vp);

        Frame frame = start_frame(vp, dt);
        frame.close_requested = glfwWindowShouldClose(vp.window);
        glfwSetWindowShouldClose(vp.window, GLFW_FALSE);

        ImGui::NewFrame();
        body(frame);
        ImGui::Render();

        present(vp, {0.08f, 0.09f, 0.12f, 1.0f});

        if (frame.commands.focus)
            glfwFocusWindow(vp.window);
    }

    // The time a frame of the viewport advances by, and the frame noted as its last. Back-to-back
    // frames advance by the time between them; after an idle wait a frame advances by the pacing
    // interval, so the idle gap never reaches the animations.
    static double frame_step(Viewport& vp) {
        auto now = Clock::now();
        double dt = frame_interval;
        if (vp.last_frame) {
            double gap = std::chrono::duration<double>(now - *vp.last_frame).count();
            if (gap < 2 * frame_interval)
                dt = std::max(gap, 1e-4);
        }
        vp.last_frame = now;
        return dt;
    }

    // The frame's input in points: ImGui's display and pointer scaled by the window's pixels per
    // point, and what the viewport gathered since its last frame.
    Frame start_frame(Viewport& vp, double dt) {
        ImGuiIO& io = ImGui::GetIO();
        float p = pixels_per_point(vp.window);
        io.DisplaySize = ImVec2(io.DisplaySize.x / p, io.DisplaySize.y / p);
        io.DisplayFramebufferScale =
            ImVec2(io.DisplayFramebufferScale.x * p, io.DisplayFramebufferScale.y * p);
        bool has_pointer = io.MousePos.x > -FLT_MAX / 2 && io.MousePos.y > -FLT_MAX / 2;
        if (has_pointer)
            io.MousePos = ImVec2(io.MousePos.x / p, io.MousePos.y / p);
        io.DeltaTime = static_cast<float>(dt);

        Frame frame;
        frame.time = glfwGetTime() - m_start;
        frame.dt = static_cast<float>(dt);
        frame.pixels_per_point = p;
        if (has_pointer)
            frame.pointer = io.MousePos;
        frame.native = native_of(vp.window);
        frame.dropped = std::move(vp.drops);
        vp.drops.clear();
        frame.monitor = primary_monitor();
        frame.repaint = m_repaint;
        return frame;
    }

    // Draws ImGui's output over the clear colour and shows it, with the frame's new region. The
    // region changes only once the picture is drawn, just before it is shown: set before the
    // drawing, a growing outline would show the old picture's empty edge (black without a
    // compositor) for as long as the drawing takes.
    static void present(Viewport& vp, const std::array<float, 4>& clear, const Frame& frame = {}) {
        int fb_w = 0, fb_h = 0;
        glfwGetFramebufferSize(vp.window, &fb_w, &fb_h);
        glViewport(0, 0, fb_w, fb_h);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        const auto& r = frame.commands.region;
        if (!r || !frame.native) {
            glfwSwapBuffers(vp.window);
            return;
        }
        // The picture is finished first: the outline then goes out with it, not a drawing ahead.
        glFinish();
        sys::window_set_region(*frame.native, r->left, r->top, r->right, r->bottom, r->outline);
        glfwSwapBuffers(vp.window);
    }

    void close_unshown_second_windows(Viewport& main) {
        for (auto it = m_second.begin(); it != m_second.end();) {
            if (it->second->shown) {
                ++it;
                continue;
            }
            ImFontAtlas* atlas = ImGui::GetIO().Fonts;
            ImTextureID main_fonts = atlas->TexID;
            ImGuiContext* main_context = ImGui::GetCurrentContext();
            close_second_window(*it->second);
            glfwMakeContextCurrent(main.window);
            ImGui::SetCurrentContext(main_context);
            // Shutting the second renderer down clears the shared atlas's texture.
            atlas->SetTexID(main_fonts);
            it = m_second.erase(it);
        }
    }

    void wait(Viewport& vp) {
        auto deadline = m_repaint.peek_deadline();
        if (!deadline) {
            glfwWaitEvents();
            return;
        }
        auto now = Clock::now();
        double seconds = std::chrono::duration<double>(*deadline - now).count();
        if (seconds <= 0 && vp.last_frame) {
            // An immediate request right after a frame: keep animations at the pacing rate.
            double since = std::chrono::duration<double>(now - *vp.last_frame).count();
            seconds = frame_interval - since;
        }
        // A zero timeout is invalid for GLFW: poll instead.
        if (seconds <= 1e-4)
            glfwPollEvents();
        else
            glfwWaitEventsTimeout(seconds);
    }

    FontRegistry& m_fonts;
    RepaintHandle m_repaint;
    const std::atomic<bool>& m_display_lost;
    double m_start = 0;
    std::map<std::uint64_t, std::unique_ptr<SecondWindow>> m_second;
};

} // namespace

std::expected<void, std::string> run_native(const WindowOptions& options, const AppCreator& create) {
    glfwSetErrorCallback(on_glfw_error);
    if (!glfwInit())
        return std::unexpected(last_glfw_error("the window system could not start"));

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, options.resizable);
    glfwWindowHint(GLFW_DECORATED, options.decorated);
    glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, options.transparent);
    glfwWindowHint(GLFW_FLOATING, options.always_on_top);
    glfwWindowHint(GLFW_VISIBLE, options.visible);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, options.focus_on_show);
    glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_id.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_id.c_str());

    GLFWwindow* window =
        glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    if (!window) {
        auto error = last_glfw_error("the window could not be created");
        glfwTerminate();
        return std::unexpected(error);
    }
    glfwSetWindowPos(window, options.x, options.y);
    if (options.icon_size > 0 &&
        options.icon_rgba.size() == static_cast<std::size_t>(options.icon_size) * options.icon_size * 4) {
        GLFWimage icon{options.icon_size, options.icon_size,
                       const_cast<unsigned char*>(options.icon_rgba.data())};
        glfwSetWindowIcon(window, 1, &icon);
    }
    glfwMakeContextCurrent(window);
    // Frames are paced by the loop, never by waiting for the display.
    glfwSwapInterval(0);

    // One atlas for every window's context.
    FontRegistry fonts;
    fonts.atlas = std::make_unique<ImFontAtlas>();
    fonts.pixels_per_point = pixels_per_point(window);

    Viewport vp;
    open_viewport(vp, window, fonts.atlas.get(), fonts);
    // The main window hears of file drags before the drop, as the frame asks each time; second
    // windows take drops only, as GLFW hands them over.
    auto drags = std::make_unique<sys::FileDragWatch>(native_of(window));

    // Xlib keeps the flag's address for as long as the process has the connection.
    static std::atomic<bool> display_lost{false};
    sys::window_watch_display_loss(native_of(window), display_lost);

    RepaintHandle repaint;
    repaint.set_waker([] { glfwPostEmptyEvent(); });

    std::unique_ptr<Application> app;
    {
        CreationContext context{repaint, fonts.pixels_per_point};
        app = create(context);
    }
    std::optional<Loop> loop;
    if (app) {
        loop.emplace(fonts, repaint, display_lost);
        loop->run(vp, *app);
    }
    if (display_lost.load()) {
        // Every thread that used the display has stopped or will find it gone; tearing the window
        // and its GL context down would talk to a server that is no more, and the static
        // destructors of a normal exit would run under the threads that are still busy.
        repaint.set_waker({});
        if (app)
            app->display_lost();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    // Background threads may still hold the handle: their requests must not reach a dead loop.
    repaint.set_waker({});
    // The application's textures go while the main window's context is current.
    glfwMakeContextCurrent(window);
    ImGui::SetCurrentContext(vp.imgui);
    app.reset();
    if (loop)
        loop->close_second_windows(vp);

    close_viewport(vp);
    drags.reset();
    glfwDestroyWindow(window);
    // GLFW stays initialised: terminating it closes the display connection, which unloads the GL
    // driver just before the process ends anyway, and leaves the driver's own allocations behind
    // without a module name a leak checker could attribute them to.
    return {};
}

} // namespace orvi::ui
