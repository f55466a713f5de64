#include "panel_fixture.h"

#include "app/water_day.h"
#include "data/water.h"
#include "sys/local_time.h"
#include "ui/frames.h"

namespace orvi {
namespace {

// Every tab with lived-in data, at a partial opacity, through the real entry point: ImGui's own
// checks (balanced pushes, unique ids, ended groups) abort on any fault.
TEST_F(PanelTest, EveryTabDrawsThroughTheExpandedContent) {
    app.data.notes = {Note{"  nhiều   khoảng\ttrắng  ", false}, Note{"xong", true},
                      Note{std::string(300, 'x'), false}};
    app.data.bookmarks = {{"a", "/a"}, {"b.txt", "/b.txt"}, {"c", "/c"}};
    app.data.water = Water{16, 20, "2026-01-05", 9};
    app.doc_jobs.lock()->push_back(DocJob{"Nén a.pdf", "Đang xử lý…", std::nullopt, 1, DocJobState::Running});
    draw = [this] {
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.6f);
        island_expanded_content(app, std::nullopt, 0);
        ImGui::PopStyleVar();
    };
    for (Tab tab = 0; tab < 8; ++tab) {
        app.tab = tab;
        for (int i = 0; i < 3; ++i)
            frame();
    }
    EXPECT_TRUE(saves.empty());
    EXPECT_EQ(app.tab, 7);
}

// The media card is always there; the next-tasks card only with an open to-do.
TEST_F(PanelTest, NowTabShowsTheNextTasksCardOnlyWithAnOpenNote) {
    ImU32 fill = ImGui::ColorConvertFloat4ToU32(ui::straight_color(ui::panel_fill));
    app.data.notes = {Note{"xong", true}};
    show(tab_now);
    int one_card = vertices(fill);
    ASSERT_GT(one_card, 0);
    app.data.notes.push_back(Note{"mở", false});
    frame();
    EXPECT_EQ(vertices(fill), 2 * one_card);
    app.data.notes.clear();
    frame();
    EXPECT_EQ(vertices(fill), one_card);
}

TEST_F(PanelTest, FirstFrameRollsTheEmptyWaterDayOverToToday) {
    water_day_rollover(app, local_now());
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(app.data.water.day, water_day_key(local_now()));
    EXPECT_EQ(app.data.water.streak, 0u);
    EXPECT_EQ(app.data.water.count, 0u);
}

} // namespace
} // namespace orvi
