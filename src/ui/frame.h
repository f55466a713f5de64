#pragma once
// One frame of a native window as the application sees it: the frame's inputs, read by the shell
// before the application's update, and the window commands the update gives back.

#include "sys/window.h"
#include "ui/repaint.h"

#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

namespace orvi::ui {

// Commands for the frame's native window, carried out by the shell after the frame.
struct ViewportCommands {
    bool close = false;
    bool focus = false;
    std::optional<bool> mouse_passthrough; // set: stop (true) or resume (false) taking mouse input
};

// The primary monitor, in pixels.
struct MonitorArea {
    int x = 0, y = 0, width = 0, height = 0;
};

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

    // Asks the loop for a frame after `seconds` (0: at once); the earliest request wins.
    void request_repaint_after(double seconds) {
        if (!(seconds > 0))
            seconds = 0;
        if (!earliest_repaint || seconds < *earliest_repaint)
            earliest_repaint = seconds;
        repaint.request_repaint_after(seconds);
    }
    void request_repaint() { request_repaint_after(0); }
};

} // namespace orvi::ui
