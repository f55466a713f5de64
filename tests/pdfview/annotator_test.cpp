/*
 * Checks how mouse and keyboard input becomes annotations, first through the plain rules and then
 * through the real page widget in a headless ImGui. Rule tests call functions on page fractions,
 * where 0 to 1 spans the page. The AnnotatorInput tests replay input frame by frame on a 200-pixel
 * page, so one pixel is 0.005, and then read the marks, draft and undo list left in the viewer.
 * Each input change needs a drawn frame after it, because the widget sees input only while it is
 * drawn.
 */
#include "pdfview/annotator_rules.h"
#include "pdfview/page_canvas.h"
#include "pdfview/save_edits.h"
#include "pdfview/text_entry.h"

#include "support/imgui_headless.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

TEST(AnnotatorRules, PenSpacingAndHighlighterMinimum) {
    std::vector<PagePoint> points;
    EXPECT_TRUE(stroke_keeps(points, {0.5f, 0.5f})) << "the first point always";
    points.push_back({0.5f, 0.5f});
    // The offsets across and down add up to 0.002 here, 0.0015 in the next check and 0.0025 in the
    // last, and only the last is far enough from the previous point.
    EXPECT_FALSE(stroke_keeps(points, {0.501f, 0.501f})) << "exactly the spacing is not beyond it";
    EXPECT_FALSE(stroke_keeps(points, {0.5015f, 0.5f}));
    EXPECT_TRUE(stroke_keeps(points, {0.5015f, 0.501f}));

    // Both directions have a minimum of their own: 0.1 down does not make up for 0.005 across, and
    // 0.006 across does not make up for 0.003 down. The last row drags up and to the left, so the
    // size counts without its sign.
    struct Case {
        float across, down;
        bool kept;
    } cases[] = {{0.004f, 0.1f, false}, {0.005f, 0.1f, false}, {0.006f, 0.004f, true},
                 {0.006f, 0.003f, false}, {-0.2f, -0.2f, true}};
    for (const Case& c : cases)
        EXPECT_EQ(highlight_kept({0.3f, 0.3f}, {0.3f + c.across, 0.3f + c.down}), c.kept) << c.across << " " << c.down;
}

TEST(AnnotatorRules, PlacedTextAndTheTextBoxSize) {
    // Only the end is trimmed, the wide space U+3000 included. Leading blanks and empty lines
    // inside the text are kept because they are part of the layout.
    struct Case {
        const char* typed;
        const char* placed;
    } cases[] = {{"   \n\t ", ""}, {"  chào  \n\n", "  chào"}, {"a\n\nb", "a\n\nb"}, {"x\u3000", "x"}, {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(placed_text(c.typed), c.placed) << c.typed;
    // The size is multiplied by the zoom and then limited: 72 × 1.2 = 86.4 is cut to 40, 6 is
    // raised to 11, and 14 × 1.5 = 21 passes unchanged.
    EXPECT_EQ(text_box_font_size(72, 1.2f), 40);
    EXPECT_EQ(text_box_font_size(6, 1), 11);
    EXPECT_FLOAT_EQ(text_box_font_size(14, 1.5f), 21);
    // The point is measured from the page's corner and divided by its size: -50 / 100 becomes 0
    // and 500 / 200 = 2.5 becomes 1.
    EXPECT_EQ(page_point(-50, 500, 0, 0, 100, 200), (PagePoint{0, 1})) << "clamped to the page";
    EXPECT_EQ(page_point(50, 50, 0, 0, 100, 200), (PagePoint{0.5f, 0.25f}));
}

TEST(AnnotatorRules, SomethingToSave) {
    // The first argument of has_edits is the file's page count, so a shorter order means removed
    // pages. A page whose list of marks is empty does not count as edited.
    std::vector<PageOrderEntry> same{{1, 0}, {2, 0}};
    PageAnnotations none, empty_list{{1, {}}}, one{{2, {Annotation{Annotation::Highlight{}}}}};
    EXPECT_FALSE(has_edits(2, same, none));
    EXPECT_FALSE(has_edits(2, same, empty_list));
    EXPECT_TRUE(has_edits(2, same, one));
    EXPECT_TRUE(has_edits(3, same, none)) << "a page removed";
    std::vector<PageOrderEntry> swapped{{2, 0}, {1, 0}}, turned{{1, 0}, {2, 90}};
    EXPECT_TRUE(has_edits(2, swapped, none));
    EXPECT_TRUE(has_edits(2, turned, none));
}

// A viewer in annotate mode with one 200 × 200 point page drawn at zoom 1, its top-left at the
// panel's origin.
class AnnotatorInput : public ::testing::Test {
protected:
    // The order matches the file's own, and both pages are present, though draw() shows just the
    // first.
    void SetUp() override {
        viewer.page_sizes = {{200, 200}, {200, 200}};
        viewer.page_order = {{1, 0}, {2, 0}};
        viewer.viewer_mode = mode_annotate;
    }
    void draw() {
        std::vector<std::uint32_t> visible;
        // Set again in each frame so the page stays at the origin and mouse positions can be read
        // as page pixels.
        ImGui::SetCursorScreenPos(ImVec2(0, 0));
        annotated_page(viewer, 200, 200, 1, 0, 200, visible);
    }
    // Presses at `from`, moves through `path`, releases at the last point.
    void drag(ImVec2 from, std::initializer_list<ImVec2> path) {
        ImGuiIO& io = ImGui::GetIO();
        gui.move_mouse(from);
        // Draws one frame with the mouse over the page before the button goes down, so that the
        // press is seen as a new click on an item already under the pointer.
        gui.frame([&] { draw(); });
        io.MouseDown[0] = true;
        gui.frame([&] { draw(); });
        for (ImVec2 p : path) {
            gui.move_mouse(p);
            gui.frame([&] { draw(); });
        }
        io.MouseDown[0] = false;
        gui.frame([&] { draw(); });
    }
    const std::vector<Annotation>& marks(std::uint32_t page) { return viewer.annotations[page]; }

    testing::HeadlessImGui gui{ImVec2(400, 400)};
    PdfViewer viewer;
};

TEST_F(AnnotatorInput, PenStrokesKeepTheirPagesAndClampToIt) {
    viewer.color_index = 1;
    viewer.pen_width = 3;
    // The start is (0.1, 0.1). The first move adds only 0.001 + 0.0005 and is dropped, (60, 60)
    // becomes (0.3, 0.3), and x = 300 would be 1.5 but is held at the page's edge.
    drag({20, 20}, {{20.2f, 20.1f}, {60, 60}, {300, 100}});
    ASSERT_EQ(marks(1).size(), 1u);
    const auto& pen = std::get<Annotation::Pen>(marks(1)[0].mark);
    ASSERT_EQ(pen.points.size(), 3u) << "the point within the spacing is dropped";
    EXPECT_EQ(pen.points.back(), (PagePoint{1, 0.5f})) << "the drag off the page is clamped";
    EXPECT_EQ(pen.width, 3);
    EXPECT_EQ(pen.color, annotation_colors[1]);
    EXPECT_EQ(viewer.undo_pages, std::vector<std::uint32_t>{1});
    EXPECT_FALSE(viewer.stroke);

    drag({50, 50}, {}); // a click without moving: one point, no mark
    EXPECT_EQ(marks(1).size(), 1u);
}

TEST_F(AnnotatorInput, HighlighterDragsBigEnoughBecomeMarks) {
    viewer.annotation_tool = tool_highlighter;
    drag({40, 40}, {{40.8f, 100}}); // 0.004 across
    EXPECT_TRUE(marks(1).empty());
    // In page fractions the corners are 40 / 200 = 0.2, 140 / 200 = 0.7 and 120 / 200 = 0.6.
    drag({40, 40}, {{140, 120}});
    ASSERT_EQ(marks(1).size(), 1u);
    const auto& hl = std::get<Annotation::Highlight>(marks(1)[0].mark);
    EXPECT_EQ(hl.x0, 0.2f);
    EXPECT_EQ(hl.x1, 0.7f);
    EXPECT_EQ(hl.y1, 0.6f);
}

TEST_F(AnnotatorInput, TypedTextIsPlacedByCtrlEnterAndCancelledByEscape) {
    viewer.annotation_tool = tool_text;
    viewer.text_size = 14;
    // The click only opens a draft at 30 / 200 and 50 / 200; no mark exists until the text is
    // confirmed.
    gui.click({30, 50}, [&] { draw(); });
    ASSERT_TRUE(viewer.text_draft);
    EXPECT_EQ(viewer.text_draft->x, 0.15f);
    EXPECT_EQ(viewer.text_draft->y, 0.25f);
    gui.type("  Xin chào  ", [&] { draw(); });
    EXPECT_EQ(viewer.text_draft->text, "  Xin chào  ");
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    gui.press_enter([&] { draw(); });
    // Ctrl is let go before the next click and typing, which would otherwise arrive as Ctrl
    // combinations.
    io.KeyCtrl = false;
    EXPECT_FALSE(viewer.text_draft);
    ASSERT_EQ(marks(1).size(), 1u);
    const auto& text = std::get<Annotation::TypedText>(marks(1)[0].mark);
    EXPECT_EQ(text.text, "  Xin chào");
    EXPECT_EQ(text.size, 14);

    gui.click({30, 150}, [&] { draw(); });
    gui.type("   ", [&] { draw(); });
    io.KeyCtrl = true;
    gui.press_enter([&] { draw(); });
    io.KeyCtrl = false;
    EXPECT_EQ(marks(1).size(), 1u) << "blanks only are discarded";

    gui.click({30, 150}, [&] { draw(); });
    gui.type("bỏ", [&] { draw(); });
    // This ImGui interface looks keys up through KeyMap, so Escape needs a slot in KeysDown before
    // pressing that slot has any effect. It is released after one frame.
    io.KeyMap[ImGuiKey_Escape] = 27;
    io.KeysDown[27] = true;
    gui.frame([&] { draw(); });
    io.KeysDown[27] = false;
    EXPECT_FALSE(viewer.text_draft);
    EXPECT_EQ(marks(1).size(), 1u);
    // Neither the blank text nor the cancelled one may leave an undo step, as there would be no
    // mark for it to take back.
    EXPECT_EQ(viewer.undo_pages.size(), 1u);
}

TEST_F(AnnotatorInput, NothingHappensOutsideAnnotateMode) {
    viewer.viewer_mode = mode_view;
    drag({20, 20}, {{100, 100}});
    // The collection itself must be empty, so not even an empty list for the page may be left
    // behind.
    EXPECT_TRUE(viewer.annotations.empty());
}

} // namespace
} // namespace orvi
