// What the pill paints in each phase: compact content fading out, the empty middle of the
// expansion, the content area above 0.55, and the dot.

#include "app/app.h"
#include "app/pill.h"
#include "ui/paint.h"

#include "support/imgui_headless.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvi {
namespace {

class PillPaint : public ::testing::Test {
protected:
    struct Painted {
        int content_vertices = 0; // vertices of anything but the pill's fill and outline
        int max_content_alpha = 0;
        int windows = 0; // ImGui windows alive after the frame
    };

    Painted paint(float w, float h) {
        app.pill_w = {w, 0};
        app.pill_h = {h, 0};
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(660, 440));
        ImGui::Begin("##root", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImDrawList* list = ImGui::GetWindowDrawList();
        int first = list->VtxBuffer.Size;
        const ImU32 outline_color = ui::straight_color_u32(Rgba{19, 36, 70, 70});
        paint_pill(app, list, std::nullopt, 1.0);
        Painted out;
        for (int i = first; i < list->VtxBuffer.Size; ++i) {
            ImU32 c = list->VtxBuffer[i].col;
            int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF, a = (c >> 24) & 0xFF;
            bool fill = r == 7 && g == 9 && b == 16;
            bool outline = (c & 0x00FFFFFF) == (outline_color & 0x00FFFFFF);
            if (a == 0 || fill || outline)
                continue;
            ++out.content_vertices;
            out.max_content_alpha = std::max(out.max_content_alpha, a);
        }
        ImGui::End();
        ImGui::Render();
        out.windows = ImGui::GetCurrentContext()->Windows.Size;
        return out;
    }

    testing::HeadlessImGui gui{ImVec2(660, 440)};
    App app;
};

TEST_F(PillPaint, ExpansionFadesTheContentOutThenShowsNothingThenOpensTheArea) {
    app.expanded = true;
    auto start = paint(196, 36); // e = 0: full opacity
    EXPECT_GT(start.content_vertices, 0);
    EXPECT_EQ(start.max_content_alpha, 255);
    auto fading = paint(300, 36 + 374 * 0.1f); // e = 0.1: half faded
    EXPECT_GT(fading.content_vertices, 0);
    EXPECT_NEAR(fading.max_content_alpha, 128, 2);
    auto middle = paint(500, 36 + 374 * 0.4f); // empty between 0.2 and 0.55
    EXPECT_EQ(middle.content_vertices, 0);
    auto open = paint(624, 36 + 374 * 0.7f);
    EXPECT_EQ(open.content_vertices, 0);
    EXPECT_GT(open.windows, middle.windows); // the content area, a child window with the panel inside
}

TEST_F(PillPaint, CollapsingShowsTheCompactContentAtOnce) {
    app.expanded = false;
    auto shrinking = paint(500, 300);
    EXPECT_GT(shrinking.content_vertices, 0);
    EXPECT_EQ(shrinking.max_content_alpha, 255);
}

TEST_F(PillPaint, TheDotShowsOnlyTheMarkAtHalfOpacity) {
    app.dot = true;
    auto dot = paint(24, 24);
    EXPECT_GT(dot.content_vertices, 0);
    EXPECT_NEAR(dot.max_content_alpha, 128, 1); // op 0.4 + 0.1
    app.notice = Notice{"Đã chép", "x", 5};
    auto notice = paint(300, 44);
    EXPECT_GT(notice.content_vertices, dot.content_vertices); // mark, circle, ✓ and texts
    EXPECT_NEAR(notice.max_content_alpha, 217, 1);            // max(0.85, 0.85) × 255
}

} // namespace
} // namespace orvi
