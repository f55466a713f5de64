#pragma once
// One frame of a native window as the application sees it: the frame's inputs, read by the shell
// before the application's update, and the window commands the update gives back.

#include "base/repaint.h"
#include "sys/window.h"

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvi::ui {

// A visible region for sys::window_set_region.
struct WindowRegionCommand {
    int left = 0, top = 0, right = 0, bottom = 0;
    sys::RoundedOutline outline;
};

// Commands for the frame's native window, carried out by the shell after the frame.
struct ViewportCommands {
    bool close = false;
    bool focus = false;
    std::optional<bool> mouse_passthrough; // set: stop (true) or resume (false) taking mouse input
    // set: the window's new visible region, applied as this frame's picture is shown (not before
    // it is drawn), so that the outline and the picture change together
    std::optional<WindowRegionCommand> region;
};

// The primary monitor, in pixels.
struct MonitorArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// A second native window (decorated, resizable) that stays open for as long as every frame of the
// main window asks for it with Frame::show_viewport. Its size and icon are taken when it opens;
// the title follows each frame's request.
struct ViewportOptions {
    std::uint64_t id = 0; // the window's fixed identity
    std::string title;
    int width = 800, height = 600;           // inner size, points
    int min_width = 0, min_height = 0;       // minimum inner size, points
    std::span<const std::uint8_t> icon_rgba; // square, straight RGBA
    int icon_size = 0;
};

struct Frame;
using ViewportBody = std::function<void(Frame&)>;

struct Frame {
    double time = 0;      // input time: seconds since the loop started
    float dt = 1.0f / 60; // stable frame interval: the pacing interval, not idle gaps
    float pixels_per_point = 1;
    std::optional<ImVec2> pointer;           // latest pointer position in window points, while known
    bool files_hovered = false;              // files are being dragged over the window
    std::vector<std::string> dropped;        // paths dropped on the window in this frame, in order
    std::optional<sys::NativeWindow> native; // the window once it exists
    MonitorArea monitor;
    RepaintHandle repaint;
    ViewportCommands commands;
    std::optional<double> earliest_repaint; // the soonest delay asked for during this frame
    // A second window's frame: the user asked to close the window (its title-bar button or the
    // window manager's close) since the last frame. The window stays until it is no longer shown.
    bool close_requested = false;
    // Set by the shell on the main window's frames; empty elsewhere (tests, second windows).
    std::function<bool(const ViewportOptions&, const ViewportBody&)> viewport_host;

    // Asks the loop for a frame after `seconds` (0: at once); the earliest request wins.
    void request_repaint_after(double seconds) {
        if (!(seconds > 0))
            seconds = 0;
        if (!earliest_repaint || seconds < *earliest_repaint)
            earliest_repaint = seconds;
        repaint.request_repaint_after(seconds);
    }
    void request_repaint() { request_repaint_after(0); }

    // Shows the second window `options.id` for this frame and draws it now: `body` runs with the
    // window's own frame and ImGui context current, and the main window's context is current again
    // afterwards. A second window that a frame of the main window does not show closes after that
    // frame. False when there is no second window to draw in (no shell, or it could not be opened).
    bool show_viewport(const ViewportOptions& options, const ViewportBody& body) {
        return viewport_host && viewport_host(options, body);
    }
};

} // namespace orvi::ui
