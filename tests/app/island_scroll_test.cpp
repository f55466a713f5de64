// The open panel's scroll area: the send tab is taller than the panel and scrolls with the wheel,
// and another tab opens at its own top, not at the offset the send tab was left at.

#include "island_frame_fixture.h"

#include <imgui_internal.h>

#include <string_view>

namespace orvi::testing {

namespace {

// The panel's scroll area drawn in the last frame.
ImGuiWindow* shown_scroll_area() {
    for (ImGuiWindow* window : GImGui->Windows)
        if (window->LastFrameActive == GImGui->FrameCount &&
            std::string_view(window->Name).find("##island_panel") != std::string_view::npos)
            return window;
    return nullptr;
}

TEST_F(IslandFrame, EachTabOpensAtItsOwnTopWhateverTheOneBeforeWasScrolledTo) {
    const ImVec2 on_panel{330, 240};
    app.expanded = app.pinned = true;
    app.tab = tab_send;
    gui.move_mouse(on_panel);
    double t = 1.0;
    for (int i = 0; i < 120; ++i, t += 1.0 / 60)
        frame(t, {.pointer = on_panel});
    ImGui::GetIO().MouseWheel = -20;
    for (int i = 0; i < 4; ++i, t += 1.0 / 60)
        frame(t, {.pointer = on_panel});
    ImGuiWindow* send = shown_scroll_area();
    ASSERT_NE(send, nullptr);
    ASSERT_GT(send->Scroll.y, 0) << "the send tab did not scroll";

    app.tab = tab_clipboard;
    frame(t, {.pointer = on_panel});
    ImGuiWindow* clipboard = shown_scroll_area();
    ASSERT_NE(clipboard, nullptr);
    EXPECT_EQ(clipboard->Scroll.y, 0) << "the clipboard tab opened scrolled";
}

} // namespace

} // namespace orvi::testing
