#include "panel_fixture.h"

namespace orvi {
namespace {

class GardenTab : public PanelTest {
protected:
    ImGuiID drink() {
        return HeadlessImGui::id_in_window("+ Uống một cốc", int(tab_garden), "water_buttons");
    }
    ImGuiID undo() { return HeadlessImGui::id_in_window("−", int(tab_garden), "water_buttons"); }
};

TEST_F(GardenTab, CountButtonsChangeTheLiveCountAndSave) {
    app.data.water = Water{8, 0, "2026-01-05", 2};
    show(tab_garden);
    ImVec2 plus = locate(drink(), 6);
    ImVec2 minus = locate(undo(), 4);
    EXPECT_NEAR(plus.y, minus.y, 4);

    // Disabled at 0: the count never goes below it and nothing is saved.
    click(minus);
    EXPECT_EQ(app.data.water.count, 0u);
    EXPECT_TRUE(saves.empty());

    click(plus);
    click(plus);
    EXPECT_EQ(app.data.water.count, 2u);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[1].water.count, 2u);

    click(minus);
    EXPECT_EQ(app.data.water.count, 1u);
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(saves[2].water, (Water{8, 1, "2026-01-05", 2}));
}

// Dragging the goal editor stores the new goal and saves; it never leaves 1 to 16.
TEST_F(GardenTab, GoalEditorStaysWithinOneToSixteen) {
    app.data.water = Water{8, 3, "2026-01-05", 0};
    show(tab_garden);
    ImVec2 at = locate(HeadlessImGui::id_in_window("##goal", int(tab_garden), "water_goal"), 4);
    ImGuiIO &io = ImGui::GetIO();
    auto drag_by = [&](float dx) {
        gui.move_mouse(at);
        // Half a second apart, so that two presses are no double click (which types the value).
        for (int i = 0; i < 30; ++i)
            frame();
        io.MouseDown[0] = true;
        frame();
        for (int i = 1; i <= 10; ++i) {
            gui.move_mouse(ImVec2(at.x + dx * i / 10, at.y));
            frame();
        }
        io.MouseDown[0] = false;
        frame();
    };
    drag_by(30);
    EXPECT_GT(app.data.water.goal, 8u);
    EXPECT_LE(app.data.water.goal, 16u);
    ASSERT_FALSE(saves.empty());
    EXPECT_EQ(saves.back().water.goal, app.data.water.goal);

    drag_by(2000);
    EXPECT_EQ(app.data.water.goal, 16u);
    drag_by(-4000);
    EXPECT_EQ(app.data.water.goal, 1u);
    EXPECT_EQ(saves.back().water.goal, 1u);
    EXPECT_EQ(app.data.water.count, 3u);
}

} // namespace
} // namespace orvi
