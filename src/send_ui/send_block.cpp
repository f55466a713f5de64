/*
 * Draws what is about to be sent: a heading and the names of the staged paths, or a drop hint when
 * there are none, and below either one the text field. The caller owns both the path list and the
 * text, and the widgets change them in place, so nothing is kept here between frames.
 */
#include "send_ui/lan_send_tab.h"

#include "base/utf8.h"
#include "docs_ui/docs_panel.h"
#include "ui/frames.h"
#include "ui/layout.h"
#include "ui/text_style.h"

#include <imgui.h>
#include <imgui_stdlib.h>

namespace orvi {

namespace fs = std::filesystem;

void lan_send_tab(std::vector<fs::path>& send_files, std::string& send_text) {
    if (!send_files.empty()) {
        // The button in this header gets the list itself to change. Should it empty the list, the
        // names line drawn next in the same frame is just an empty string.
        send_selection_header(send_files);
        ui::colored_text(to_nfc(staged_names_line(send_files)), ui::secondary_text, true);
    } else {
        ui::push_font(ui::Family::Bold, 14);
        ImGui::TextUnformatted("Kéo file hoặc thư mục thả lên đảo");
        ui::pop_font();
        ui::colored_text("rồi bấm vào tên máy bên dưới để gửi. Gửi thẳng trong mạng LAN, mã hoá đầu cuối, "
                         "không qua cloud.",
                         ui::secondary_text, true);
    }
    ui::space(4);
    send_text_field(send_text);
}

void send_selection_header(std::vector<fs::path>& send_files) {
    // The button is measured first because it sets the height of the row and its own place at the
    // right end.
    ImVec2 button = ui::button_size("Bỏ chọn");
    ui::Row row(button.y);
    std::string heading = send_heading_text(send_files.size());
    ui::push_font(ui::Family::Bold, 14);
    row.item(ImGui::GetTextLineHeight());
    ImGui::TextUnformatted(heading.c_str());
    ui::pop_font();
    row.item_right(button.x, button.y);
    deselect_button(send_files);
}

void send_text_field(std::string& send_text) {
    const ImVec2 padding(10, 6);
    // Three lines of text plus the padding above and below: a line height of 16 gives 48 + 12 =
    // 60.
    float height = ImGui::GetTextLineHeight() * 3 + padding.y * 2;
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, padding);
    // Taken before the field is submitted, since that moves the cursor; the hint needs the field's
    // own corner plus the same padding to sit where typed text would start.
    ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::InputTextMultiline("##send_text", &send_text, ImVec2(ui::available_width(), height));
    // The multi-line field has no hint of its own: it is painted over the empty field.
    if (send_text.empty() && !ImGui::IsItemActive())
        ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + padding.x, at.y + padding.y),
                                            ImGui::GetColorU32(ImGuiCol_TextDisabled),
                                            "…hoặc gõ một đoạn chữ để gửi");
    ImGui::PopStyleVar();
}

} // namespace orvi
