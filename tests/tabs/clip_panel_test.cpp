// The "Clipboard" tab driven frame by frame in a headless GUI context, with the mouse moved and
// pressed the way a user would.

#include "app/app.h"
#include "clipboard/clip_hash.h"
#include "tabs/clip_panel.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "support/imgui_headless.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace orvi {
namespace {

constexpr float window_w = 600, window_h = 800;

ClipEntry text_item(std::uint64_t id, const std::string& text, bool pinned = false) {
    return ClipEntry{text, std::chrono::steady_clock::now(), id, clip_hash(text), pinned};
}

class ClipPanel : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "APPDATA"})
            env.set(name, home.path().string());
        app.clips = {text_item(3, "ba"), text_item(2, "hai", true), text_item(1, "một")};
    }

    // One frame of the tab, with the mouse at `mouse` and the left button held or not.
    void frame(ImVec2 mouse, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(window_w, window_h));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("clip", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGui::PopStyleVar();
        clip_filter(app);
        row_top = ImGui::GetCursorScreenPos().y;
        clip_list(app, 1.0);
        ImGui::End();
        ImGui::Render();
    }

    // Hover, press and release at one place, as a click.
    void click(ImVec2 at) {
        frame(at, false);
        frame(at, false);
        frame(at, true);
        frame(at, false);
        frame(ImVec2(-100, -100), false);
    }

    // The centre of a small button laid out from the right end of the first row.
    ImVec2 first_row_button(int from_right) {
        const ImGuiStyle& style = ImGui::GetStyle();
        float remove_w = ImGui::CalcTextSize("✕").x + style.FramePadding.x * 2;
        float pin_w = ImGui::CalcTextSize("★").x + style.FramePadding.x * 2;
        float y = row_top + 8 + ImGui::GetFontSize() / 2;
        float right = window_w - 12;
        if (from_right == 0)
            return ImVec2(right - remove_w / 2, y);
        return ImVec2(right - remove_w - style.ItemSpacing.x - pin_w / 2, y);
    }

    testing::TempDir home;
    testing::ScopedEnv env;
    testing::HeadlessImGui gui{ImVec2(window_w, window_h)};
    App app;
    float row_top = 0;
};

TEST_F(ClipPanel, DrawsEveryKindWithoutTrippingTheToolkit) {
    ClipImage image{300, 120, std::make_shared<const std::vector<std::uint8_t>>(300 * 120 * 4, 200)};
    app.clips.push_back(ClipEntry{image, std::chrono::steady_clock::now(), 7, 1, false});
    app.clips.push_back(
        ClipEntry{ClipFiles{{"/a/b.txt", "/c", "/d", "/e"}}, std::chrono::steady_clock::now(), 8, 2, false});
    app.clips.push_back(text_item(9, std::string(5000, 'x') + "\n\n y"));
    frame(ImVec2(-100, -100), false);
    frame(ImVec2(-100, -100), false);
    // A thumbnail is made once for the image row and kept under the item's id.
    EXPECT_EQ(app.clip_textures.size(), 1u);
    EXPECT_TRUE(app.clip_textures.contains(7));
    EXPECT_EQ(app.clips.size(), 6u);
}

TEST_F(ClipPanel, TheCrossDeletesTheStarPinsAndTheRowItselfDoesNeither) {
    frame(ImVec2(-100, -100), false);
    click(first_row_button(0));
    ASSERT_EQ(app.clips.size(), 2u);
    EXPECT_EQ(app.clips.front().id, 2u);

    click(first_row_button(1)); // unpins "hai"
    EXPECT_FALSE(app.clips.front().pinned);
    EXPECT_TRUE(app.data.pins.empty());
    click(first_row_button(1));
    EXPECT_TRUE(app.clips.front().pinned);
    EXPECT_EQ(app.data.pins, std::vector<std::string>{"hai"});

    // A click on the text copies back (no clipboard here: nothing happens) and changes nothing else.
    click(ImVec2(40, row_top + 10));
    EXPECT_EQ(app.clips.size(), 2u);
    EXPECT_TRUE(app.clips.front().pinned);
    EXPECT_FALSE(app.notice.has_value());
}

TEST_F(ClipPanel, FilterAndClearUnpinned) {
    frame(ImVec2(-100, -100), false);
    float y = ImGui::GetFrameHeight() / 2;
    ImVec2 pinned_label(ImGui::CalcTextSize("Tất cả").x + ImGui::GetStyle().ItemSpacing.x + 10, y);
    click(pinned_label);
    EXPECT_TRUE(app.pinned_only);
    click(ImVec2(10, y));
    EXPECT_FALSE(app.pinned_only);

    float clear_w = ImGui::CalcTextSize("Xoá chưa ghim").x + ImGui::GetStyle().FramePadding.x * 2;
    click(ImVec2(window_w - clear_w / 2 - 2, y));
    ASSERT_EQ(app.clips.size(), 1u);
    EXPECT_EQ(app.clips.front().id, 2u);
    // Clearing saves nothing: the pins are those of before.
    EXPECT_TRUE(app.data.pins.empty());
}

} // namespace
} // namespace orvi
