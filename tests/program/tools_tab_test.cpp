/*
 * Draws the tools tab headless and checks tile launches, the grid at a narrow width, the hover
 * outline and the repaint deadline. Tiles are found by ImGui id through locate(), which moves the
 * pointer, and results are read from the launch record, the vertex count or the app's deadline.
 */
#include "panel_fixture.h"

#include "sys/fake/launch.h"

#include <algorithm>
#include <chrono>

namespace orvi {
namespace {

class ToolsTab : public PanelTest {
protected:
    explicit ToolsTab(ImVec2 size = ImVec2(560, 440)) : PanelTest(size) {}
    void SetUp() override {
        PanelTest::SetUp();
        // The launch record lives outside the fixture, so it is emptied before each test.
        sys::clear_launched_tools_for_testing();
    }
    ImGuiID tile(int tool) { return HeadlessImGui::id_in_window("tile", int(tab_tools), tool); }
};

TEST_F(ToolsTab, EachTileRunsItsOwnTool) {
    show(tab_tools);
    click(locate(tile(8), 6));
    click(locate(tile(3), 6));
    EXPECT_EQ(sys::launched_tools_for_testing(), (std::vector<int>{8, 3}));
    EXPECT_TRUE(saves.empty());
}

class NarrowToolsTab : public ToolsTab {
protected:
    NarrowToolsTab() : ToolsTab(ImVec2(300, 440)) {}
};

TEST_F(NarrowToolsTab, FourTilesToARowEvenWhenNarrow) {
    show(tab_tools);
    ImVec2 t1 = locate(tile(1), 3), t4 = locate(tile(4), 3), t5 = locate(tile(5), 3);
    // Wrapped labels make tiles of one row differ in height, not in row.
    EXPECT_NEAR(t1.y, t4.y, 15);
    EXPECT_GT(t4.x, t1.x + 150);
    EXPECT_LT(t4.x, 300);
    EXPECT_GT(t5.y, std::max(t1.y, t4.y) + 30);
    // The fifth tile lies under the first, so a row holds exactly four.
    EXPECT_NEAR(t5.x, t1.x, 6);
}

TEST_F(ToolsTab, HoverOutlineComesAndGoes) {
    show(tab_tools);
    ImVec2 at = locate(tile(2), 6);
    // locate() moved the pointer over the panel, so it must leave before the idle count.
    gui.move_mouse(ImVec2(-100, -100));
    frame();
    frame();
    int idle = vertices();
    gui.move_mouse(at);
    frame();
    frame();
    EXPECT_GT(vertices(), idle);
    gui.move_mouse(ImVec2(-100, -100));
    frame();
    EXPECT_EQ(vertices(), idle);
}

TEST_F(ToolsTab, RunningJobRowsAskForARepaintWithinHalfASecond) {
    app.doc_jobs.lock()->push_back(DocJob{"Nén a.pdf", "Xong", std::nullopt, 2, DocJobState::Done});
    // Takes any earlier deadline, so the next check sees only what drawing finished jobs asks for.
    app.ctx.take_deadline();
    show(tab_tools);
    EXPECT_FALSE(app.ctx.peek_deadline().has_value());

    // The running row is the fifth and is not drawn, but it still runs.
    {
        auto jobs = app.doc_jobs.lock();
        // Inserting at the front gives ids 5, 4, 3, 2; the running job 1 is then appended fifth.
        for (int i = 0; i < 3; ++i)
            jobs->insert(jobs->begin(), DocJob{"Nén", "Xong", std::nullopt, 3u + i, DocJobState::Done});
        jobs->push_back(DocJob{"Nén b.pdf", "Đang xử lý…", std::nullopt, 1, DocJobState::Running});
    }
    auto before = std::chrono::steady_clock::now();
    frame();
    auto deadline = app.ctx.peek_deadline();
    ASSERT_TRUE(deadline.has_value());
    EXPECT_GE(*deadline - before, std::chrono::milliseconds(400));
    EXPECT_LE(*deadline - before, std::chrono::milliseconds(600));
}

} // namespace
} // namespace orvi
