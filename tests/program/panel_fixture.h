#pragma once
// A headless ImGui context with an App, drawing one tab of the main panel per frame, and a record
// of every save the panels make.

#include "app/app.h"
#include "app/expanded_content.h"
#include "data/panel_save.h"
#include "program/main_panel.h"

#include "support/imgui_headless.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace orvi {

class PanelTest : public ::testing::Test {
protected:
    explicit PanelTest(ImVec2 size = ImVec2(560, 440)) : gui(size), m_size(size) { app.panels = island_panels(); }

    void SetUp() override {
        // Nothing here may touch the real user's files.
        env.set("HOME", (home / "home").string());
        env.set("XDG_CONFIG_HOME", (home / "config").string());
        env.set("APPDATA", (home / "config").string());
        set_save_observer_for_testing([this](const Data &d) { saves.push_back(d); });
    }
    void TearDown() override { set_save_observer_for_testing({}); }

    void show(Tab tab) {
        app.tab = tab;
        frame();
    }
    void frame() { gui.frame(draw); }
    void click(ImVec2 at) { gui.click(at, draw); }

    // The centre of the item, found by moving the pointer over the panel.
    ImVec2 locate(ImGuiID id, float step = 4) {
        auto at = gui.find_item(id, draw, step);
        EXPECT_TRUE(at.has_value()) << "item not drawn";
        return at.value_or(ImVec2(-100, -100));
    }
    bool drawn(ImGuiID id, float step = 4) { return gui.find_item(id, draw, step).has_value(); }

    // Vertices of the last frame, all of them or those of one colour.
    static int vertices(std::optional<ImU32> color = std::nullopt) {
        int n = 0;
        ImDrawData *data = ImGui::GetDrawData();
        for (int i = 0; i < data->CmdListsCount; ++i)
            for (const auto &v : data->CmdLists[i]->VtxBuffer)
                n += !color || v.col == *color;
        return n;
    }

    testing::TempDir home;
    testing::ScopedEnv env;
    testing::HeadlessImGui gui;
    ImVec2 m_size;
    App app;
    std::vector<Data> saves;
    std::function<void()> draw = [this] { island_main_panel(app, std::nullopt, 0); };
};

using testing::HeadlessImGui;

} // namespace orvi
