// How the panels' widgets look in each state, and where their rows put them: the theme's hovered
// look, fills that stay, note rows that wrap and strike through, and hover texts kept on the pill.

#include "panel_fixture.h"

#include "app/top_bar.h"
#include "tabs/water_garden.h"
#include "ui/color.h"
#include "ui/frames.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <imgui_internal.h>

namespace orvi {
namespace {

ImU32 packed(ui::Color c) {
    return ui::straight_color_u32(c);
}

// Vertices of the last frame with colour `color`, inside the rectangle when one is given.
int vertices_of(ImU32 color, std::optional<ImRect> in = std::nullopt) {
    int n = 0;
    ImDrawData* data = ImGui::GetDrawData();
    for (int i = 0; i < data->CmdListsCount; ++i)
        for (const auto& v : data->CmdLists[i]->VtxBuffer)
            n += v.col == color && (!in || in->Contains(v.pos));
    return n;
}

constexpr ui::Color hovered_outline{23, 80, 128, 128};
constexpr ui::Color white{255, 255, 255, 255};

// With the island's theme, as the program draws.
class WidgetLook : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        apply_theme(ImGui::GetStyle());
    }
};

TEST_F(WidgetLook, AHoveredButtonHasTheAccentOutlineAndWhiteTextOnlyWhileHovered) {
    show(tab_notes);
    ImVec2 add = locate(HeadlessImGui::id_in_window("Thêm", int(tab_notes), "note_add_row"));
    gui.move_mouse(ImVec2(-100, -100));
    frame();
    frame();
    ImRect around(ImVec2(add.x - 40, add.y - 20), ImVec2(add.x + 40, add.y + 20));
    EXPECT_EQ(vertices_of(packed(hovered_outline), around), 0);
    EXPECT_EQ(vertices_of(packed(white), around), 0);

    gui.move_mouse(add);
    frame();
    frame();
    EXPECT_GT(vertices_of(packed(hovered_outline), around), 0);
    EXPECT_GT(vertices_of(packed(white), around), 0) << "the label is not white while hovered";
}

TEST_F(WidgetLook, CheckBoxesRestOnTheirOwnFill) {
    app.data.notes = {Note{"a", false}};
    show(tab_notes);
    gui.move_mouse(ImVec2(-100, -100));
    frame();
    EXPECT_GT(vertices_of(packed(ui::Color{30, 36, 54, 255})), 0);
}

TEST_F(WidgetLook, TabButtonsKeepTheirOwnFillAndStrokeWhenHovered) {
    Tab tab = tab_now;
    bool pinned = false;
    draw = [&] { top_bar(pinned, tab); };
    ImGuiID notes = HeadlessImGui::id_in_window("Ghi chú", "top_bar", int(tab_notes));
    ImVec2 at = locate(notes, 3);
    gui.move_mouse(at);
    frame();
    frame();
    ImRect around(ImVec2(at.x - 25, at.y - 12), ImVec2(at.x + 25, at.y + 12));
    // ImGui's hovered button fill and the theme's hovered outline: neither on an unselected tab.
    EXPECT_EQ(vertices_of(ImGui::GetColorU32(ImGuiCol_ButtonHovered), around), 0);
    EXPECT_EQ(vertices_of(packed(hovered_outline), around), 0);
    EXPECT_EQ(vertices_of(packed(ui::Color{13, 45, 71, 71}), around), 0);
}

TEST_F(WidgetLook, TheDrinkButtonStaysBlueWhenHoveredAndPressed) {
    app.data.water = Water{8, 0, "2026-01-05", 0};
    show(tab_garden);
    ImVec2 at = locate(HeadlessImGui::id_in_window("+ Uống một cốc", int(tab_garden), "water_buttons"), 6);
    ImU32 blue = packed(ui::Color{41, 121, 255, 255});
    gui.move_mouse(at);
    frame();
    frame();
    EXPECT_GT(vertices_of(blue), 0) << "hovered";
    ImGui::GetIO().MouseDown[0] = true;
    frame();
    frame();
    EXPECT_GT(vertices_of(blue), 0) << "pressed";
    ImGui::GetIO().MouseDown[0] = false;
    frame();
}

class NoteRows : public WidgetLook {
protected:
    ImGuiID tick(int i) { return HeadlessImGui::id_in_window("##done", int(tab_notes), i); }
    ImGuiID remove(int i) { return HeadlessImGui::id_in_window("✕", int(tab_notes), i); }
};

TEST_F(NoteRows, AWrappedNoteKeepsItsRemoveButtonInsideTheRowAndCentred) {
    std::string long_text;
    for (int i = 0; i < 12; ++i)
        long_text += "một việc dài ";
    app.data.notes = {Note{long_text, false}, Note{long_text, true}, Note{"ngắn", false}};
    show(tab_notes);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(drawn(remove(i), 4)) << "the remove button left the panel";
        ImVec2 x = locate(remove(i), 4);
        ImVec2 check = locate(tick(i), 4);
        EXPECT_LT(x.x, m_size.x - 4);
        // The text takes two lines or more; the button sits on their middle, below the check
        // box's centre, which stays on the first line.
        EXPECT_GT(x.y, check.y + 4);
    }
    // A one-line note: the button on the line.
    EXPECT_NEAR(locate(remove(2), 4).y, locate(tick(2), 4).y, 3);
    // The rows are below one another, not overlapping.
    EXPECT_GT(locate(tick(1), 4).y, locate(remove(0), 4).y + 8);
}

TEST_F(NoteRows, TheStrikeRunsThroughTheMiddleOfTheLowerCaseLetters) {
    app.data.notes = {Note{"xxxx", true}};
    show(tab_notes);
    float row = locate(tick(0)).y;
    gui.move_mouse(ImVec2(-100, -100));
    frame();
    // On the row (the field's hint above is drawn in the same colour), the text's glyphs and the
    // strike share the secondary colour. The glyphs' corners lie on the top and the bottom of the "x"; the
    // strike's vertices lie between them.
    ImU32 secondary = packed(ui::secondary_text);
    std::vector<float> ys;
    ImDrawData* data = ImGui::GetDrawData();
    for (int i = 0; i < data->CmdListsCount; ++i)
        for (const auto& v : data->CmdLists[i]->VtxBuffer)
            if (v.col == secondary && std::abs(v.pos.y - row) < 14)
                ys.push_back(v.pos.y);
    ASSERT_FALSE(ys.empty());
    float top = *std::min_element(ys.begin(), ys.end()), bottom = *std::max_element(ys.begin(), ys.end());
    float sum = 0;
    int inside = 0;
    for (float y : ys)
        if (y > top + 0.25f && y < bottom - 0.25f) {
            sum += y;
            ++inside;
        }
    ASSERT_GT(inside, 0) << "no strike across the letters, from " << top << " to " << bottom;
    EXPECT_NEAR(sum / inside, (top + bottom) / 2, 1.5f) << "x from " << top << " to " << bottom;
}

TEST(HoverText, StaysWhollyInsideTheVisibleAreaWithItsPadding) {
    testing::HeadlessImGui gui(ImVec2(660, 440));
    const ImRect area(ImVec2(40, 8), ImVec2(620, 80));
    struct Case {
        ImVec2 pointer;
        const char* text;
    } cases[] = {
        {ImVec2(610, 30), "Bấm để chép lại"},              // at the right edge
        {ImVec2(600, 75), "Giữ đảo mở"},                   // at the bottom right
        {ImVec2(45, 70), "/home/an/Tài liệu/Báo cáo.pdf"}, // at the bottom left
        {ImVec2(300, 40), std::string(300, 'g').c_str()},  // wider than the area: wrapped
    };
    std::string long_text(300, 'g');
    cases[3].text = long_text.c_str();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        gui.move_mouse(c.pointer);
        auto draw = [&] {
            ui::set_hover_text_area(area.Min, area.Max);
            ui::hover_text(c.text);
        };
        gui.frame(draw);
        gui.frame(draw);
        ImGuiWindow* tip = nullptr;
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if ((w->Flags & ImGuiWindowFlags_Tooltip) && w->Active)
                tip = w;
        ASSERT_NE(tip, nullptr);
        ImRect r(tip->Pos, ImVec2(tip->Pos.x + tip->Size.x, tip->Pos.y + tip->Size.y));
        EXPECT_GE(r.Min.x, area.Min.x);
        EXPECT_GE(r.Min.y, area.Min.y);
        EXPECT_LE(r.Max.x, area.Max.x + 0.5f);
        EXPECT_LE(r.Max.y, area.Max.y + 0.5f);
        // The text keeps its padding inside the box.
        EXPECT_GE(tip->WindowPadding.x, 4);
        EXPECT_GE(tip->WindowPadding.y, 4);
    }
}

} // namespace
} // namespace orvi
