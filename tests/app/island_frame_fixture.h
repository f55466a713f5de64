#pragma once
// A headless ImGui context and an App whose frames run on the scripted window facility.

#include "app/app.h"
#include "app/island_update.h"
#include "program/main_panel.h"
#include "sys/fake/window.h"
#include "ui/frame.h"

#include "support/imgui_headless.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

namespace orvi::testing {

inline constexpr sys::NativeWindow fake_window{1, 42};

struct FrameArgs {
    std::optional<ImVec2> pointer = std::nullopt;
    std::vector<std::string> dropped = {};
    bool files_hovered = false;
    bool with_window = true;
    float p = 1;
};

class IslandFrame : public ::testing::Test {
protected:
    void SetUp() override {
        sys::fake::window_log().clear();
        app.last_activity = 0;
        // The panels and services the program's start-up gives every App.
        app.panels = island_panels();
    }

    // Runs one frame at input time t and returns what it asked of the shell.
    ui::Frame frame(double t, FrameArgs args = {}) {
        ui::Frame f;
        f.time = t;
        f.dt = 1.0f / 60;
        f.pixels_per_point = args.p;
        f.pointer = args.pointer;
        f.dropped = args.dropped;
        f.files_hovered = args.files_hovered;
        if (args.with_window)
            f.native = fake_window;
        f.monitor = {0, 0, 1920, 1080};
        f.repaint = app.ctx;
        ImGui::NewFrame();
        island_update(app, f);
        ImGui::Render();
        // The shell carries out the window commands: the region as it shows the picture, the
        // rest after the frame.
        if (const auto& r = f.commands.region; r && f.native)
            sys::window_set_region(*f.native, r->left, r->top, r->right, r->bottom, r->outline);
        if (f.commands.mouse_passthrough && f.native)
            sys::window_set_mouse_passthrough(*f.native, *f.commands.mouse_passthrough);
        return f;
    }

    // A point on the resting pill.
    const ImVec2 on_pill{330, 24};
    const ImVec2 away{2, 435}; // outside even the open panel

    HeadlessImGui gui{ImVec2(660, 440)}; // made before the App and gone after it
    App app;
};

} // namespace orvi::testing
