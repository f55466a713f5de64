/*
 * Clicks the garden tab's two water buttons in a headless window and checks after each click both
 * the live count and the list of saves.
 */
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
    // Both places are looked up once and reused, so the buttons must not move as the count
    // changes.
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
    // Undo lowers the count alone; the other three fields are saved unchanged.
    EXPECT_EQ(saves[2].water, (Water{8, 1, "2026-01-05", 2}));
}

} // namespace
} // namespace orvi
