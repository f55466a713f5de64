#include "panel_fixture.h"

#include "ui/frames.h"

namespace orvi {
namespace {

class NotesTab : public PanelTest {
protected:
    ImGuiID field() { return HeadlessImGui::id_in_window("##note", int(tab_notes), "note_add_row"); }
    ImGuiID tick(int i) { return HeadlessImGui::id_in_window("##done", int(tab_notes), i); }
    ImGuiID remove(int i) { return HeadlessImGui::id_in_window("✕", int(tab_notes), i); }
    ImGuiID clear_done() { return HeadlessImGui::id_in_window("Xoá việc đã xong", int(tab_notes)); }
};

TEST_F(NotesTab, EnterAddsAtTheTopEmptiesTheFieldAndKeepsTheFocus) {
    app.data.notes = {Note{"cũ", false}};
    show(tab_notes);
    ImGuiID id = field(); // before typing: looking an id up runs a frame of its own
    click(locate(id));
    gui.type("  Mua sữa ", draw);
    gui.press_enter(draw);
    ASSERT_EQ(app.data.notes.size(), 2u);
    EXPECT_EQ(app.data.notes[0], (Note{"Mua sữa", false}));
    EXPECT_TRUE(app.note_input.empty());
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].notes, app.data.notes);

    // No click: the field took the focus back, so the next to-do is typed at once.
    frame();
    EXPECT_EQ(ImGui::GetCurrentContext()->ActiveId, id);
    gui.type("Gọi điện", draw);
    gui.press_enter(draw);
    ASSERT_EQ(app.data.notes.size(), 3u);
    EXPECT_EQ(app.data.notes[0].text, "Gọi điện");
    EXPECT_EQ(saves.size(), 2u);

    // Blanks add nothing, save nothing and stay in the field.
    frame();
    gui.type("   ", draw);
    gui.press_enter(draw);
    EXPECT_EQ(app.data.notes.size(), 3u);
    EXPECT_EQ(saves.size(), 2u);
    EXPECT_EQ(app.note_input, "   ");
}

TEST_F(NotesTab, TheAddButtonSubmitsToo) {
    show(tab_notes);
    ImGuiID id = field();
    app.note_input = "Nộp báo cáo";
    click(locate(HeadlessImGui::id_in_window("Thêm", int(tab_notes), "note_add_row")));
    ASSERT_EQ(app.data.notes.size(), 1u);
    EXPECT_EQ(app.data.notes[0].text, "Nộp báo cáo");
    EXPECT_EQ(saves.size(), 1u);
    // The button took the focus; the field has it back two frames later.
    frame();
    frame();
    EXPECT_EQ(ImGui::GetCurrentContext()->ActiveId, id);
}

TEST_F(NotesTab, TickingSavesOnceAndClearingDoneNotesNeedsADoneNote) {
    app.data.notes = {Note{"a", false}, Note{"b", false}, Note{"c", false}};
    show(tab_notes);
    EXPECT_FALSE(drawn(clear_done(), 6));

    click(locate(tick(1)));
    EXPECT_TRUE(app.data.notes[1].done);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_TRUE(saves[0].notes[1].done);

    click(locate(clear_done()));
    EXPECT_EQ(app.data.notes, (std::vector<Note>{{"a", false}, {"c", false}}));
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[1].notes, app.data.notes);
    EXPECT_FALSE(drawn(clear_done(), 6));
}

TEST_F(NotesTab, RemoveButtonTakesItsOwnRowAfterTheList) {
    app.data.notes = {Note{"a", false}, Note{"b", true}, Note{"c", false}};
    show(tab_notes);
    click(locate(remove(1)));
    EXPECT_EQ(app.data.notes, (std::vector<Note>{{"a", false}, {"c", false}}));
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].notes, app.data.notes);

    // Only the empty hint is drawn in the secondary colour here (no to-do is done any more).
    ImU32 secondary = ImGui::ColorConvertFloat4ToU32(ui::straight_color(ui::secondary_text));
    frame();
    EXPECT_EQ(vertices(secondary), 0);
    click(locate(remove(1)));
    click(locate(remove(0)));
    EXPECT_TRUE(app.data.notes.empty());
    EXPECT_EQ(saves.size(), 3u);
    // The frame of the last removal already shows the hint, as every later frame does.
    int at_removal = vertices(secondary);
    EXPECT_GT(at_removal, 0);
    frame();
    EXPECT_EQ(vertices(secondary), at_removal);
    EXPECT_FALSE(drawn(remove(0), 6));
}

} // namespace
} // namespace orvi
