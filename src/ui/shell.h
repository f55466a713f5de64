#pragma once
// The GUI toolkit shell: the native windows, their ImGui contexts, and the event loop that calls
// the application's update once per frame on the UI thread.
//
// Idle means idle: the loop sleeps in the window system until input arrives, a repaint request
// comes in (RepaintHandle, from any thread), or the earliest requested deadline passes. Each wake
// renders two frames so that hover and active states settle.

#include "base/repaint.h"
#include "ui/fonts.h"
#include "ui/frame.h"

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace orvi::ui {

struct WindowOptions {
    std::string app_id = "Orvi"; // the window's class / application id
    std::string title;
    int x = 0, y = 0;              // initial position; the window stays unmapped until placed
    int width = 800, height = 600; // inner size, points
    bool resizable = false;
    bool transparent = true;
    bool decorated = false;
    bool always_on_top = true;
    bool visible = false; // shown by the application once it has placed the window
    bool focus_on_show = false;
    std::span<const std::uint8_t> icon_rgba; // square, straight RGBA
    int icon_size = 0;
};

// What the application implements: the per-frame update and the window's clear colour.
class Application {
public:
    virtual ~Application() = default;
    virtual void update(Frame& frame) = 0;
    virtual std::array<float, 4> clear_color() const { return {0.08f, 0.09f, 0.12f, 1.0f}; }
    // The display went away (its X server ended): whatever the program keeps when it ends is saved
    // here, on the UI thread; then the process ends at once, as nothing can be shown any more.
    virtual void display_lost() {}
};

// Given to the creator, on the UI thread, with the window's graphics and ImGui contexts current.
struct CreationContext {
    RepaintHandle repaint;
    float pixels_per_point = 1;
};

using AppCreator = std::function<std::unique_ptr<Application>(CreationContext&)>;

// Opens the window, builds the application and runs the loop until the window closes. When the
// display is lost it calls the application's display_lost and ends the process with code 0.
// The error text of the window system when the window or its graphics context cannot be made.
std::expected<void, std::string> run_native(const WindowOptions& options, const AppCreator& create);

} // namespace orvi::ui
