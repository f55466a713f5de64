/*
 * Draws the page order as a single column, with every page at the same width and its height
 * following from its proportions. For each entry an invisible button claims the page's area, then
 * the background, the image or placeholder and the marks are painted over it. In annotate mode the
 * tools then query that button for hovering and clicks, so no other item may be submitted between
 * the two. A pending jump to a page is also carried out here, once that page's place is known.
 */
#include "pdfview/page_list.h"

#include "pdfview/arrange.h"
#include "pdfview/page_canvas.h"
#include "ui/color.h"
#include "ui/layout.h"
#include "ui/text_style.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvi {

namespace {

constexpr ImU32 page_fill = IM_COL32(255, 255, 255, 255);
constexpr ImU32 placeholder_text = IM_COL32(0xA0, 0xA0, 0xA0, 255);
constexpr ui::Color label_text{0xDC, 0xDC, 0xDC, 255};
constexpr float page_rounding = 2;
constexpr float placeholder_size = 16;

// Centres the text by its measured extent. Without a font nothing is drawn and the page stays
// plain white.
void page_placeholder(ImDrawList* painter, ImVec2 min, ImVec2 max, std::uint32_t page) {
    std::string text = fmt::format("Trang {}", page);
    float scale = 1;
    ImFont* font = ui::font_for(ui::Family::Proportional, placeholder_size, &scale);
    if (!font)
        return;
    float size = font->FontSize * scale;
    ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
    ImVec2 at((min.x + max.x - extent.x) * 0.5f, (min.y + max.y - extent.y) * 0.5f);
    painter->AddText(font, size, at, placeholder_text, text.c_str());
}

} // namespace

void annotated_page(PdfViewer& viewer, float width, float height, std::uint32_t page, std::size_t position,
                    float page_width_points, std::vector<std::uint32_t>& new_visible) {
    std::uint32_t index = page - 1;
    ImGui::PushID(static_cast<int>(position));
    // Submitted for pages out of view too, as is the label below, so the list keeps its full
    // height while scrolling.
    ImGui::InvisibleButton("##page", ImVec2(width, height));
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();

    if (viewer.scroll_to == index) {
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        // The page's top is turned from screen into window coordinates, and ratio 0 puts it at the
        // top of the view. The reset makes the jump happen once; otherwise the list would be
        // pulled back on every frame.
        ImGui::SetScrollFromPosY(min.y - window->Pos.y, 0.0f);
        viewer.scroll_to.reset();
    }

    // Pages within one page height of the view count as visible: they are drawn and rendered.
    if (ImGui::IsRectVisible(ImVec2(min.x - height, min.y - height),
                             ImVec2(max.x + height, max.y + height))) {
        new_visible.push_back(index);
        ImDrawList* painter = ImGui::GetWindowDrawList();
        painter->AddRectFilled(min, max, page_fill, page_rounding);
        PageTextureHandle texture = page_texture(viewer, index);
        if (texture && texture->id())
            painter->AddImage(texture->id(), min, max);
        else
            page_placeholder(painter, min, max, page);

        // A page 595 points wide drawn at 860 has zoom 860 / 595, about 1.45. A page without a
        // width gets 1 and avoids the division.
        PageCanvas canvas{min, max, page_width_points > 0 ? width / page_width_points : 1, page, index};
        // Intersecting with the current clip keeps marks inside both the page and the scroll area.
        painter->PushClipRect(min, max, true);
        paint_page_marks(viewer, painter, canvas);
        painter->PopClipRect();
        if (viewer.viewer_mode == mode_annotate)
            page_tools_input(viewer, canvas);
    }

    ui::centered_text(fmt::format("{} / {}", position + 1, viewer.page_order.size()), label_text);
    ImGui::PopID();
}

void page_list_view(PdfViewer& viewer, std::vector<std::uint32_t>& new_visible) {
    ui::space(page_list_top_gap);
    float available = ui::available_width();
    float width = page_list_width(available);
    float left = ImGui::GetCursorPosX();
    for (std::size_t position = 0; position < viewer.page_order.size(); ++position) {
        std::uint32_t page = viewer.page_order[position].page;
        // Skipping page 0 and pages past the document keeps the index below in range. Skipped
        // entries still count in the positions shown on the labels.
        if (page == 0 || page > viewer.page_sizes.size())
            continue;
        PageSize size = viewer.page_sizes[page - 1];
        // A 595 × 842 page at width 860 becomes about 1217 high. A page without a width is laid
        // out as a square.
        float height = size.width > 0 ? size.height * width / size.width : width;
        // The width never goes below 300, so it can exceed the available space. The offset then
        // stays at 0 and the page runs over on the right only.
        ImGui::SetCursorPosX(left + std::max(0.0f, (available - width) * 0.5f));
        annotated_page(viewer, width, height, page, position, size.width, new_visible);
        ImGui::SetCursorPosX(left);
        ui::space(page_list_gap);
    }
}

} // namespace orvi
