/*
 * Runs headless ImGui frames and compares the rectangles, colours, vertices and clicks they
 * produce with hand-computed numbers. A StyledFrame is opened, content is laid out inside it, and
 * end() closes it and returns the outer rectangle, which frame_click then uses to catch clicks.
 * Results are captured by reference inside the frame callback and checked after it returns,
 * because cursor and item positions belong to the frame being built. The later tests cover the
 * palette conversion and the row, spacing and centring helpers that content is laid out with.
 */
#include "ui/frames.h"
#include "ui/layout.h"

#include "support/imgui_headless.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace orvi::ui {
namespace {

using testing::HeadlessImGui;

// Expected margins on each side of the content and the corner radius, written out here rather than
// read from frame_look, so that a change to a style shows up as a failure.
struct StyleCase {
    const char *name;
    FrameStyle style;
    float left, right, top, bottom, rounding;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a
// failing case would be shown as raw bytes.
void PrintTo(const StyleCase &c, std::ostream *os) {
    *os << c.name;
}

class FrameStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(FrameStyles, OuterRectIsContentPlusMarginsAndCursorContinuesBelowIt) {
    HeadlessImGui gui;
    const StyleCase &c = GetParam();
    ImRect rect;
    float after_y = 0;
    ImVec2 start;
    gui.frame([&] {
        start = ImGui::GetCursorScreenPos();
        {
            StyledFrame frame(c.style);
            ImGui::Dummy(ImVec2(100, 40));
            // end() sits in an inner scope so that the frame object is gone before the cursor is
            // read for after_y.
            rect = frame.end();
        }
        after_y = ImGui::GetCursorScreenPos().y;
    });
    EXPECT_FLOAT_EQ(rect.Min.x, start.x);
    EXPECT_FLOAT_EQ(rect.Min.y, start.y);
    // NoteRow, for example, gives 100 + 10 + 10 = 120 wide and 40 + 6 + 6 = 52 high.
    EXPECT_FLOAT_EQ(rect.GetWidth(), 100 + c.left + c.right);
    EXPECT_FLOAT_EQ(rect.GetHeight(), 40 + c.top + c.bottom);
    // The closed frame counts as one ordinary item, so the next one starts a single item spacing
    // below its outer edge.
    EXPECT_FLOAT_EQ(after_y, rect.Max.y + ImGui::GetStyle().ItemSpacing.y);
    FrameLook look = frame_look(c.style);
    EXPECT_FLOAT_EQ(look.rounding, c.rounding);
}

INSTANTIATE_TEST_SUITE_P(AllStyles, FrameStyles,
                         ::testing::Values(StyleCase{"Card", FrameStyle::Card, 12, 12, 12, 12, 12},
                                           StyleCase{"NoteRow", FrameStyle::NoteRow, 10, 10, 6, 6, 10},
                                           StyleCase{"JobRow", FrameStyle::JobRow, 12, 12, 7, 7, 10},
                                           StyleCase{"ListRow", FrameStyle::ListRow, 12, 12, 8, 8, 10},
                                           StyleCase{"Offer", FrameStyle::Offer, 12, 12, 12, 12, 12},
                                           StyleCase{"BookmarkCell", FrameStyle::BookmarkCell, 10, 10, 8, 8,
                                                     10},
                                           StyleCase{"ToolTile", FrameStyle::ToolTile, 10, 10, 12, 12, 12}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StyledFrame, FillAndFixedWidthsAndTheRoomInside) {
    HeadlessImGui gui(ImVec2(400, 300));
    ImRect filled, fixed;
    float room_in_fill = 0, room_in_fixed = 0;
    gui.frame([&] {
        {
            StyledFrame frame(FrameStyle::Card, {.fill = true});
            // Read while the frame is open, so it is the room left for content once the margins
            // are taken off.
            room_in_fill = available_width();
            ImGui::Dummy(ImVec2(10, 10));
            filled = frame.end();
        }
        {
            StyledFrame frame(FrameStyle::ToolTile, {.width = 80, .min_height = 44});
            room_in_fixed = available_width();
            ImGui::Dummy(ImVec2(10, 10));
            fixed = frame.end();
        }
    });
    // The filling frame spans the full 400 including its margins. A fixed width or minimum height
    // measures the content instead, with margins added outside: 80 + 20 = 100 wide and 44 + 24 =
    // 68 high, although the content is only 10 high.
    EXPECT_FLOAT_EQ(filled.GetWidth(), 400);
    EXPECT_FLOAT_EQ(room_in_fill, 400 - 24);
    EXPECT_FLOAT_EQ(fixed.GetWidth(), 80 + 20);
    EXPECT_FLOAT_EQ(fixed.GetHeight(), 44 + 24);
    EXPECT_FLOAT_EQ(room_in_fixed, 80);
}

TEST(StyledFrame, AFixedWidthHoldsAgainstWiderContent) {
    HeadlessImGui gui(ImVec2(400, 300));
    ImRect rect;
    gui.frame([&] {
        StyledFrame frame(FrameStyle::ToolTile, {.width = 40});
        ImGui::Dummy(ImVec2(90, 10));
        rect = frame.end();
    });
    // The content is 90 wide, yet the frame stays at 40 plus two margins of 10. Wide content
    // spills over instead of stretching a tile.
    EXPECT_FLOAT_EQ(rect.GetWidth(), 40 + 20);
}

TEST(StyledFrame, WrappedTextStaysInsideTheFrame) {
    HeadlessImGui gui(ImVec2(400, 300));
    ImRect rect, text;
    gui.frame([&] {
        StyledFrame frame(FrameStyle::Card, {.width = 120});
        colored_text("a long line of words that must wrap well before the window's right edge", bright_text,
                     true);
        text = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        rect = frame.end();
    });
    // The right margin of a card is 12; the extra half point absorbs rounding in the text size.
    EXPECT_LE(text.Max.x, rect.Max.x - 12 + 0.5f);
    EXPECT_GT(text.GetHeight(), ImGui::GetFontSize() * 2); // it did wrap
    EXPECT_FLOAT_EQ(rect.GetWidth(), 120 + 24);
}

// The background is drawn after the content but must end up beneath it.
TEST(StyledFrame, BackgroundIsPaintedBelowTheContentAndFramesNest) {
    HeadlessImGui gui;
    // A colour used nowhere else here, so its vertices can be told apart from those of the frames.
    const ImU32 marker = IM_COL32(1, 2, 3, 255);
    ImRect outer, inner;
    gui.frame([&] {
        StyledFrame a(FrameStyle::Card);
        {
            StyledFrame b(FrameStyle::ListRow);
            ImVec2 p = ImGui::GetCursorScreenPos();
            ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + 30, p.y + 30), marker);
            ImGui::Dummy(ImVec2(30, 30));
            inner = b.end();
        }
        outer = a.end();
    });
    ImDrawData *data = ImGui::GetDrawData();
    ASSERT_NE(data, nullptr);
    ASSERT_GE(data->CmdListsCount, 1);
    const ImDrawList *list = data->CmdLists[0];
    ImU32 fill = ImGui::ColorConvertFloat4ToU32(straight_color(panel_fill));
    int first_fill = -1, first_marker = -1, fills = 0;
    // Walks the indices, not the vertices, because index order is paint order. Moving the
    // background beneath content drawn earlier reorders indices and leaves the vertices where they
    // were appended.
    for (int i = 0; i < list->IdxBuffer.Size; ++i) {
        ImU32 col = list->VtxBuffer[list->IdxBuffer[i]].col;
        if (col == fill && first_fill < 0)
            first_fill = i;
        if (col == marker && first_marker < 0)
            first_marker = i;
        fills += col == fill;
    }
    ASSERT_GE(first_fill, 0);
    ASSERT_GE(first_marker, 0);
    EXPECT_LT(first_fill, first_marker);
    EXPECT_GT(fills, 0);
    // The inner row starts at the outer card's margin of 12, and the card ends 12 beyond the row,
    // so a nested frame is measured like any other content.
    EXPECT_FLOAT_EQ(inner.Min.x, outer.Min.x + 12);
    EXPECT_FLOAT_EQ(inner.Min.y, outer.Min.y + 12);
    EXPECT_FLOAT_EQ(outer.Max.x, inner.Max.x + 12);
    EXPECT_FLOAT_EQ(outer.Max.y, inner.Max.y + 12);
}

TEST(FrameClick, TheFrameTakesClicksThatItsButtonsDoNotTake) {
    HeadlessImGui gui(ImVec2(300, 200));
    int frame_clicks = 0, button_clicks = 0;
    ImRect rect, button;
    // frame_click comes last because it needs the rectangle from end(). By then the button has
    // been submitted, so it has the first claim on a click over it.
    auto draw = [&] {
        {
            StyledFrame frame(FrameStyle::BookmarkCell, {.width = 200});
            ImGui::Dummy(ImVec2(100, 30));
            ImGui::SameLine();
            if (small_button("x"))
                ++button_clicks;
            button = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            rect = frame.end();
        }
        if (frame_click(rect, "cell").clicked)
            ++frame_clicks;
    };
    // A first pass without a click fills rect and button, from which the click positions are
    // computed.
    gui.frame(draw);
    // 20 points in from the corner is past the margins of 10 and 8 and lands on the Dummy, which
    // takes no clicks.
    gui.click(ImVec2(rect.Min.x + 20, rect.Min.y + 20), draw);
    EXPECT_EQ(frame_clicks, 1);
    EXPECT_EQ(button_clicks, 0);
    gui.click(button.GetCenter(), draw);
    EXPECT_EQ(frame_clicks, 1);
    EXPECT_EQ(button_clicks, 1);
    gui.click(ImVec2(rect.Max.x + 20, rect.Max.y + 20), draw);
    EXPECT_EQ(frame_clicks, 1);
}

TEST(Colors, PremultipliedPaletteColoursBecomeStraightAlphaUnderTheStyleAlpha) {
    HeadlessImGui gui;
    ImVec4 accent_fill = straight_color(Color{13, 45, 71, 71});
    // Dividing by alpha undoes the premultiplication: 13 · 255 / 71 = 46.7, 45 · 255 / 71 = 161.6
    // and 71 · 255 / 71 = 255.
    EXPECT_NEAR(accent_fill.x * 255, 46.7, 1.0);
    EXPECT_NEAR(accent_fill.y * 255, 161.6, 1.0);
    EXPECT_NEAR(accent_fill.z * 255, 255, 0.01);
    EXPECT_NEAR(accent_fill.w * 255, 71, 0.01);
    // Zero alpha has no quotient to take and must come out fully transparent.
    ImVec4 clear = straight_color(Color{0, 0, 0, 0});
    EXPECT_EQ(clear.w, 0);
    ImVec4 opaque = straight_color(panel_fill);
    EXPECT_NEAR(opaque.x * 255, 20, 0.01);
    EXPECT_NEAR(opaque.w, 1, 1e-6);

    // Changed only after the plain conversions are checked. draw_color multiplies in the style
    // alpha: 0.5 · 255 = 127.5, which packs as 128.
    ImGui::GetStyle().Alpha = 0.5f;
    EXPECT_NEAR(draw_color_vec(panel_fill).w, 0.5f, 1e-6);
    EXPECT_EQ(draw_color(panel_fill) >> IM_COL32_A_SHIFT, 128u);
}

TEST(Layout, SpaceRowsAndRightAlignment) {
    HeadlessImGui gui(ImVec2(400, 300));
    float before = 0, after = 0;
    ImRect small, tall, right, centred;
    gui.frame([&] {
        before = ImGui::GetCursorScreenPos().y;
        space(6);
        after = ImGui::GetCursorScreenPos().y;
        {
            // A row 28 high with gaps of 3. Each item states its height first, so it can be
            // centred: 10 high starts 9 down, 26 high starts 1 down, and both have their centre at
            // 14.
            Row row(28, 3);
            row.item(10);
            ImGui::Dummy(ImVec2(20, 10));
            small = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            row.item(26);
            ImGui::Dummy(ImVec2(20, 26));
            tall = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            // Aligned to the right edge, from 370 to 400, whatever was placed before it in the
            // row.
            row.item_right(30, 20);
            ImGui::Dummy(ImVec2(30, 20));
            right = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        }
        centered_text("abc", secondary_text);
        centred = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    });
    // Exactly 6, with no item spacing added on top.
    EXPECT_FLOAT_EQ(after - before, 6);
    EXPECT_FLOAT_EQ(small.GetCenter().y, after + 14);
    EXPECT_FLOAT_EQ(tall.GetCenter().y, after + 14);
    EXPECT_FLOAT_EQ(tall.Min.x, small.Max.x + 3);
    EXPECT_FLOAT_EQ(right.Max.x, 400);
    EXPECT_FLOAT_EQ(right.GetCenter().y, after + 14);
    // The row's scope has closed, so following content starts at or below its full 28, not below
    // its last item.
    EXPECT_GE(centred.Min.y, after + 28);
    EXPECT_NEAR(centred.GetCenter().x, 200, 1);
}

} // namespace
} // namespace orvi::ui
