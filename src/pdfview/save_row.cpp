#include "pdfview/save_row.h"

#include "pdfview/save_edits.h"
#include "sys/shell.h"
#include "ui/color.h"
#include "ui/frames.h"
#include "ui/layout.h"
#include "ui/text_style.h"

#include <imgui.h>

namespace orvi {

namespace {

constexpr const char* save_text = "Lưu bản mới";
constexpr const char* save_hover = "Lưu thành file mới cạnh file gốc, không ghi đè";
constexpr const char* reveal_text = "Mở thư mục";
constexpr ui::Color save_fill{0x29, 0x79, 0xFF, 255};

float button_width(const char* text) { return ImGui::CalcTextSize(text).x + ImGui::GetStyle().FramePadding.x * 2; }

} // namespace

// From the right end leftwards: the save button, "Mở thư mục" once a copy exists, the status text.
// They are laid out left to right in one group that ends at the row's right edge.
void save_row(PdfViewer& viewer, ui::Row& row) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    ui::push_font(ui::Family::Bold, ui::text_style_font(ui::TextStyle::Button).size);
    float save_w = button_width(save_text);
    ui::pop_font();
    float reveal_w = viewer.saved_path ? button_width(reveal_text) + spacing : 0;
    float status_w = ImGui::CalcTextSize(viewer.status_text.c_str()).x + spacing;
    row.item_right(status_w + reveal_w + save_w, ImGui::GetFrameHeight());

    ImGui::BeginGroup();
    float text_y = ImGui::GetCursorPosY() + ImGui::GetStyle().FramePadding.y;
    ImGui::SetCursorPosY(text_y);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(viewer.status_text.c_str());
    ImGui::PopStyleColor();
    // status_w is the text and one spacing; an x given to SameLine here would count from the
    // group's left and add it twice.
    ImGui::SameLine(0, spacing);
    ImGui::SetCursorPosY(text_y - ImGui::GetStyle().FramePadding.y);
    if (viewer.saved_path) {
        if (ImGui::Button(reveal_text))
            sys::reveal(*viewer.saved_path);
        ImGui::SameLine(0, spacing);
    }

    bool enabled = !viewer.saving && has_edits(viewer.page_sizes.size(), viewer.page_order, viewer.annotations);
    ImGui::BeginDisabled(!enabled);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
    for (ImGuiCol part : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive})
        ImGui::PushStyleColor(part, ui::straight_color(save_fill));
    ui::push_font(ui::Family::Bold, ui::text_style_font(ui::TextStyle::Button).size);
    bool clicked = ImGui::Button(save_text);
    ui::pop_font();
    ImGui::PopStyleColor(4);
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", save_hover);
    ImGui::EndGroup();
    if (clicked)
        start_save(viewer);
}

} // namespace orvi
