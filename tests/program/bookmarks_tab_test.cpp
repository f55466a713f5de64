/*
 * Drives the bookmarks tab through a headless ImGui: a test shows the tab, finds a widget by its
 * id, clicks or types there, then checks app.data.bookmarks and the copies collected in `saves`.
 * The ids are rebuilt from the panel's labels and id stack, so changing either there breaks the
 * lookup here. The last test draws the list itself instead of the whole panel.
 */
#include "panel_fixture.h"

#include "tabs/bookmarks_panel.h"

#include <filesystem>

namespace orvi {
namespace {

class BookmarksTab : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        std::filesystem::create_directories(home / "Dự án");
        // Only the first path exists, as a folder.
        app.data.bookmarks = {
            {"Dự án", (home / "Dự án").string()}, {"a.pdf", "/nowhere/a.pdf"}, {"notes", "/nowhere/notes"}};
    }
    ImGuiID cell(int i) { return HeadlessImGui::id_in_window("cell", int(tab_bookmarks), i); }
    ImGuiID remove(int i) { return HeadlessImGui::id_in_window("✕", int(tab_bookmarks), i); }
};

TEST_F(BookmarksTab, ThreeBookmarksMakeARowOfTwoAndARowOfOne) {
    show(tab_bookmarks);
    ImVec2 first = locate(cell(0), 6), second = locate(cell(1), 6), third = locate(cell(2), 6);
    EXPECT_NEAR(first.y, second.y, 6);
    EXPECT_GT(second.x, first.x + 150);
    EXPECT_GT(third.y, first.y + 30);
    EXPECT_LT(third.x, second.x);
}

TEST_F(BookmarksTab, RemoveButtonRemovesAndSavesWithoutOpening) {
    show(tab_bookmarks);
    click(locate(remove(1)));
    ASSERT_EQ(app.data.bookmarks.size(), 2u);
    // "notes" moves up from index 2, which shows that the middle entry went.
    EXPECT_EQ(app.data.bookmarks[1].path, "/nowhere/notes");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].bookmarks, app.data.bookmarks);
}

TEST_F(BookmarksTab, EnterAddsAPastedPathAtTheEnd) {
    show(tab_bookmarks);
    click(locate(HeadlessImGui::id_in_window("##bookmark", int(tab_bookmarks), "bookmark_add_row")));
    // The outer blanks and quotes must be stripped, and the file name becomes the label.
    gui.type(" \"/srv/chia sẻ/biên bản.docx\" ", draw);
    gui.press_enter(draw);
    ASSERT_EQ(app.data.bookmarks.size(), 4u);
    EXPECT_EQ(app.data.bookmarks[3], (Bookmark{"biên bản.docx", "/srv/chia sẻ/biên bản.docx"}));
    EXPECT_TRUE(app.bookmark_input.empty());
    EXPECT_EQ(saves.size(), 1u);
}

// The cell opens its path on a click anywhere but on its "✕".
TEST_F(BookmarksTab, ACellClickOpensAndItsRemoveButtonDoesNot) {
    std::optional<std::size_t> opened, slot;
    std::vector<Bookmark> row(app.data.bookmarks.begin(), app.data.bookmarks.begin() + 2);
    draw = [&] {
        ImGui::PushID(int(tab_bookmarks));
        auto o = bookmark_list(row, 0, bookmark_columns, 250, slot);
        if (o)
            opened = o;
        ImGui::PopID();
    };
    frame();
    click(locate(cell(1), 6));
    EXPECT_EQ(opened, 1u);
    EXPECT_EQ(slot, std::nullopt);
    // Cleared so that the final check can tell whether the second click opened anything.
    opened.reset();
    click(locate(remove(0), 3));
    EXPECT_EQ(slot, 0u);
    EXPECT_EQ(opened, std::nullopt);
}

} // namespace
} // namespace orvi
