/*
 * Lays out the page order as rows of framed thumbnails with buttons and reports at most one
 * requested change per pass. The code here does not edit the order while drawing it: a click
 * travels back from the buttons through cell, frame and row as a return value. Page indices of
 * thumbnails in view are collected on the way, and their textures are looked up at the same time.
 * Each frame is painted after its contents, because its height is known only then, and draw-list
 * channels put it behind them.
 */
#include "pdfview/arranger_grid.h"

#include "ui/color.h"
#include "ui/layout.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvi {

namespace {

constexpr float cell_margin = 7;
constexpr ImU32 cell_fill = IM_COL32(0x1C, 0x20, 0x2C, 255);
constexpr float cell_rounding = 8;
constexpr ImU32 placeholder_fill = IM_COL32(0xC8, 0xC8, 0xC8, 255);
constexpr ui::Color label_text{0xDC, 0xDC, 0xDC, 255};

bool cell_button(const char* label, const char* hover, bool& clicked) {
    bool pressed = ui::small_button(label);
    // A null `hover` means no tooltip. The text goes through "%s" so that a percent sign in it is
    // not read as a format.
    if (hover && ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", hover);
    clicked = clicked || pressed;
    return pressed;
}

// The buttons under a thumbnail; the last one clicked wins.
std::optional<ArrangeOp> arranger_cell_buttons() {
    std::optional<ArrangeOp> op;
    bool any = false;
    if (cell_button("◀", nullptr, any))
        op = arrange_move_back;
    ImGui::SameLine(0, 4);
    if (cell_button("▶", nullptr, any))
        op = arrange_move_forward;
    ImGui::SameLine(0, 4);
    if (cell_button("⟳", "Xoay 90°", any))
        op = arrange_rotate;
    ImGui::SameLine(0, 4);
    if (cell_button("✕", "Bỏ trang", any))
        op = arrange_remove;
    return op;
}

void thumbnail(PdfViewer& viewer, const PageOrderEntry& entry, std::vector<std::uint32_t>& new_visible) {
    float box_w = thumbnail_width, box_h = thumbnail_width * 1.2f;
    // The space is claimed before the visibility test, so a cell scrolled out of view keeps its
    // place and the grid its height. Such a cell neither reports its page nor looks up a texture.
    ImGui::Dummy(ImVec2(box_w, box_h));
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    if (!ImGui::IsRectVisible(min, max))
        return;
    std::uint32_t index = entry.page - 1;
    new_visible.push_back(index);
    PageTextureHandle texture = page_texture(viewer, index);
    // An index past the known pages falls back to a default size instead of reading out of bounds.
    PageSize size = index < viewer.page_sizes.size() ? viewer.page_sizes[index] : PageSize{};
    ThumbnailSize shown = thumbnail_size(size, entry.rotation, box_w, box_h);
    ImVec2 centre((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    if (!texture || !texture->id()) {
        ImVec2 half(shown.width * 0.5f, shown.height * 0.5f);
        painter->AddRectFilled(ImVec2(centre.x - half.x, centre.y - half.y),
                               ImVec2(centre.x + half.x, centre.y + half.y), placeholder_fill, 2);
        return;
    }
    // The texture holds the page without the added rotation. Fixed texture coordinates on turned
    // corners rotate the picture, so no new image is needed when the rotation changes.
    auto corners = turned_corners(centre, shown.width, shown.height, entry.rotation);
    painter->AddImageQuad(texture->id(), corners[0], corners[1], corners[2], corners[3], ImVec2(0, 0),
                          ImVec2(1, 0), ImVec2(1, 1), ImVec2(0, 1));
}

// One cell: the thumbnail, its label and its buttons, in a rounded frame.
std::optional<ArrangeOp> arranger_cell(PdfViewer& viewer, std::size_t position,
                                       std::vector<std::uint32_t>& new_visible) {
    const PageOrderEntry entry = viewer.page_order[position];
    thumbnail(viewer, entry, new_visible);
    std::string label = fmt::format("{}  ·  trang gốc {}", position + 1, entry.page);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::straight_color(label_text));
    // The wrap position is counted from the cell's own cursor, so a long label breaks onto another
    // line instead of running past the thumbnail.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + thumbnail_width);
    ImGui::TextUnformatted(label.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    return arranger_cell_buttons();
}

std::optional<ArrangeOp> arranger_cell_frame(PdfViewer& viewer, std::size_t position,
                                             std::vector<std::uint32_t>& new_visible) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    // Channel 1 takes the contents and channel 0 the background. Merging puts channel 0 first, so
    // the fill added last still lies underneath.
    painter->ChannelsSplit(2);
    painter->ChannelsSetCurrent(1);
    ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    ImGui::SetCursorScreenPos(ImVec2(origin.x + cell_margin, origin.y + cell_margin));
    ImGui::BeginGroup();
    // Every cell has the same button labels, so the position keeps their ImGui ids apart. A page
    // number would not do if a page occurred twice.
    ImGui::PushID(static_cast<int>(position));
    std::optional<ArrangeOp> op = arranger_cell(viewer, position, new_visible);
    ImGui::PopID();
    ImGui::EndGroup();
    ImVec2 inner_max = ImGui::GetItemRectMax();
    // The width is fixed at 7 + 170 + 7 = 184, the step that arranger_columns divides by. Only the
    // height follows the contents.
    ImVec2 outer_max(origin.x + cell_margin + thumbnail_width + cell_margin, inner_max.y + cell_margin);
    // Going back to the origin and claiming the whole frame makes the outer group include the
    // margins, so the next cell and the next row start clear of the fill.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(outer_max.x - origin.x, outer_max.y - origin.y));
    ImGui::EndGroup();
    painter->ChannelsSetCurrent(0);
    painter->AddRectFilled(origin, outer_max, cell_fill, cell_rounding);
    painter->ChannelsMerge();
    return op;
}

std::optional<ArrangeRequest> arranger_grid_row(PdfViewer& viewer, std::size_t first, std::size_t end,
                                                std::vector<std::uint32_t>& new_visible) {
    std::optional<ArrangeRequest> request;
    // This item of no height gives the first SameLine something to continue from and sets the
    // row's left gap.
    ImGui::Dummy(ImVec2(grid_row_left_gap, 0));
    for (std::size_t position = first; position < end; ++position) {
        ImGui::SameLine();
        // A later cell's request replaces an earlier one. The position is an index into the whole
        // order, not into the row.
        if (auto op = arranger_cell_frame(viewer, position, new_visible))
            request = ArrangeRequest{position, *op};
    }
    return request;
}

} // namespace

std::array<ImVec2, 4> turned_corners(ImVec2 centre, float width, float height, std::uint32_t degrees) {
    double angle = static_cast<double>(degrees % 360) * std::numbers::pi / 180.0;
    auto c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
    // Whole quarter turns come out exact.
    if (degrees % 90 == 0) {
        c = std::round(c);
        s = std::round(s);
    }
    float hw = width * 0.5f, hh = height * 0.5f;
    // With y pointing down, this formula turns clockwise. For a 100 × 40 rectangle at 90°, c = 0
    // and s = 1, so the top-left corner (−50, −20) goes to (20, −50), which is now at the top
    // right.
    auto turn = [&](float x, float y) { return ImVec2(centre.x + x * c - y * s, centre.y + x * s + y * c); };
    return {turn(-hw, -hh), turn(hw, -hh), turn(hw, hh), turn(-hw, hh)};
}

std::optional<ArrangeRequest> arranger_grid(PdfViewer& viewer, std::vector<std::uint32_t>& new_visible) {
    ui::space(grid_top_gap);
    std::size_t columns = arranger_columns(ui::available_width());
    std::size_t count = viewer.page_order.size();
    std::optional<ArrangeRequest> request;
    // The last row may be short: 7 entries in 3 columns give the ranges 0–3, 3–6 and 6–7. The
    // column count is at least 1, so the loop always advances.
    for (std::size_t first = 0; first < count; first += columns) {
        if (auto clicked = arranger_grid_row(viewer, first, std::min(count, first + columns), new_visible))
            request = clicked;
        ui::space(grid_row_gap);
    }
    return request;
}

} // namespace orvi
