/*
 * Draws the annotator's toolbar controls with Dear ImGui and writes each choice straight into the
 * viewer, which holds the state between frames. The chosen tool decides which size field appears.
 * Undo uses the page history to find the list that loses its last mark, so both must be filled in
 * the same order.
 */
#include "pdfview/annotation_tools.h"

#include <imgui.h>

#include <array>

namespace orvi {

namespace {

constexpr float swatch_box = 18;
constexpr float swatch_radius = 7;
// The ring's inner edge is at 9 - 0.75 = 8.25, which leaves a gap of 1.25 around the disc of
// radius 7.
constexpr float ring_radius = 9;
constexpr float ring_width = 1.5f;
constexpr float field_width = 70;

bool swatch(MarkColor color, bool chosen, int id) {
    // The swatches share one label, so the pushed id is what keeps their clicks apart.
    ImGui::PushID(id);
    bool clicked = ImGui::InvisibleButton("##swatch", ImVec2(swatch_box, swatch_box));
    ImGui::PopID();
    // These return the rectangle of the last item submitted, so they must be read before another
    // widget is added.
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddCircleFilled(centre, swatch_radius, IM_COL32(color[0], color[1], color[2], 255));
    if (chosen)
        painter->AddCircle(centre, ring_radius, IM_COL32(255, 255, 255, 255), 0, ring_width);
    return clicked;
}

} // namespace

void undo_last_annotation(PdfViewer& viewer) {
    if (viewer.undo_pages.empty())
        return;
    // The history entry is used up even when the page has no mark left to remove.
    std::uint32_t page = viewer.undo_pages.back();
    viewer.undo_pages.pop_back();
    // The page's entry stays, also when its list becomes empty.
    if (auto found = viewer.annotations.find(page);
        found != viewer.annotations.end() && !found->second.empty())
        found->second.pop_back();
}

void annotation_tools_row(PdfViewer& viewer, ui::Row& row) {
    static constexpr std::array<const char*, 3> tools{"Bút", "Tô sáng", "Gõ chữ"};
    float frame_h = ImGui::GetFrameHeight();
    for (std::size_t i = 0; i < tools.size(); ++i) {
        // The measured size is passed on because a Selectable of width 0 would stretch over the
        // rest of the row.
        ImVec2 size = ImGui::CalcTextSize(tools[i]);
        row.item(size.y);
        if (ImGui::Selectable(tools[i], viewer.annotation_tool == i, 0, size))
            viewer.annotation_tool = static_cast<AnnotationTool>(i);
    }
    for (std::size_t i = 0; i < annotation_colors.size(); ++i) {
        row.item(swatch_box);
        if (swatch(annotation_colors[i], viewer.color_index == i, static_cast<int>(i)))
            viewer.color_index = i;
    }
    if (viewer.annotation_tool == tool_pen) {
        row.item(frame_h);
        ImGui::SetNextItemWidth(field_width);
        // AlwaysClamp holds typed-in values to the limits too, not just dragged ones.
        ImGui::DragFloat("##pen_width", &viewer.pen_width, 0.1f, pen_width_min, pen_width_max, "%.1f pt",
                         ImGuiSliderFlags_AlwaysClamp);
    } else if (viewer.annotation_tool == tool_text) {
        row.item(frame_h);
        ImGui::SetNextItemWidth(field_width);
        ImGui::DragFloat("##text_size", &viewer.text_size, 1.0f, text_size_min, text_size_max, "%.0f pt",
                         ImGuiSliderFlags_AlwaysClamp);
    }
    row.item(frame_h);
    // The condition is read once, so undoing the last mark inside the block does not disturb the
    // Begin/End pair.
    ImGui::BeginDisabled(viewer.undo_pages.empty());
    if (ImGui::Button("Hoàn tác"))
        undo_last_annotation(viewer);
    ImGui::EndDisabled();
}

} // namespace orvi
