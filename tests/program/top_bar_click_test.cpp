/*
 * Clicks through the expanded view's top bar, which replaces the fixture's draw callback, and
 * checks the tab order and the pin toggle.
 */
#include "panel_fixture.h"

#include "app/top_bar.h"

namespace orvi {
namespace {

class TopBar : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        draw = [this] { island_expanded_content(app, std::nullopt, 0); };
    }
};

TEST_F(TopBar, TabButtonsFollowTheTableLeftToRight) {
    frame();
    std::vector<Tab> visited;
    // Sweeps x from 1 to below 520 of 560, short of the pin toggle. Only changes of tab are
    // recorded, so a tab reached twice would show up in the list.
    for (float x = 1; x < m_size.x - 40; x += 2) {
        click(ImVec2(x, 14));
        if (visited.empty() || visited.back() != app.tab)
            visited.push_back(app.tab);
    }
    EXPECT_EQ(visited, (std::vector<Tab>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(app.pinned);
}

TEST_F(TopBar, PinToggleSitsAtTheRightEndAndInvertsTheFlag) {
    app.tab = tab_garden;
    frame();
    ImVec2 pin = locate(HeadlessImGui::id_in_window("##pin", "top_bar", "pin_toggle"));
    EXPECT_GT(pin.x, m_size.x - 30);
    click(pin);
    EXPECT_TRUE(app.pinned);
    click(pin);
    EXPECT_FALSE(app.pinned);
    EXPECT_EQ(app.tab, tab_garden);
}

} // namespace
} // namespace orvi
