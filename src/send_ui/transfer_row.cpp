/*
 * Draws the recent transfers: a heading with a button that opens the received-files folder, then
 * for each transfer a line of text above a thin progress bar. A row places its padlock, label and
 * peer from the left and its state text from the right, while the texts, fractions and colours
 * come from the rules in send_rules. Rows are only read here; the folder button is the one part
 * that acts on the system.
 */
#include "send_ui/lan_send_tab.h"

#include "base/fs_path.h"
#include "base/text.h"
#include "base/utf8.h"
#include "sys/shell.h"
#include "ui/frames.h"
#include "ui/layout.h"
#include "ui/text_style.h"
#include "ui/widgets.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <system_error>

namespace orvi {

namespace {

constexpr ui::Color green{60, 210, 130, 255};
constexpr ui::Color track{18, 18, 18, 18}; // white at alpha 18, premultiplied

// The padlock of an encrypted transfer, drawn as shapes: the font has no glyph above U+FFFF.
void lock_mark() {
    const ImVec2 size(11, 13);
    ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    ImU32 color = ui::draw_color(green);
    // The body fills the lower 7 of the 13 units of height, leaving the top 6 for the shackle.
    painter->AddRectFilled(ImVec2(at.x, at.y + 6), ImVec2(at.x + size.x, at.y + size.y), color, 2);
    // Screen y grows downwards, so the angles from π to 2π trace the upper half of the circle. Its
    // centre lies on the top edge of the body, which makes the shackle stand on it.
    painter->PathArcTo(ImVec2(at.x + size.x / 2, at.y + 6), 3.5f, 3.14159265f, 2 * 3.14159265f, 8);
    painter->PathStroke(color, 0, 1.6f);
    // Shapes in the draw list are not items. The Dummy both takes up their room and gives
    // IsItemHovered something to test, so it must come right before that test.
    ImGui::Dummy(size);
    if (ImGui::IsItemHovered())
        ui::hover_text("Mã hoá đầu cuối (X25519 + ChaCha20-Poly1305)");
}

} // namespace

void recent_header() {
    ui::colored_text("Gần đây", ui::secondary_text);
    open_received_button();
}

void open_received_button() {
    const char* label = "Mở thư mục nhận";
    ImGui::SameLine();
    float right = ImGui::GetCursorScreenPos().x + ui::available_width();
    float width = ui::small_button_width(label);
    // Right-aligns the button only when there is room: 200 left and a button 90 wide move it by
    // 110, and a wider button stays next to the heading.
    if (right - width > ImGui::GetCursorScreenPos().x)
        ImGui::SetCursorScreenPos(ImVec2(right - width, ImGui::GetCursorScreenPos().y));
    if (!ui::small_button(label))
        return;
    // The folder is made on the click and before the shell call, so the button also works when
    // nothing has been received yet.
    std::filesystem::path folder = sys::received_files_dir();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec); // a failure shows as the folder not opening
    sys::shell_open(path_to_utf8(folder));
}

void transfer_row(const Transfer& row) {
    ImGui::PushID(static_cast<int>(row.transfer_id));
    transfer_row_body(row);
    float width = ui::available_width();
    ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(at, ImVec2(at.x + width, at.y + 4), ui::draw_color(track), 2);
    // A bar 300 wide at a fraction of 0.25 fills 75. At 0 only the track is drawn, because a fill
    // of no width is skipped.
    float filled = width * transfer_bar_fraction(row);
    if (filled > 0)
        painter->AddRectFilled(at, ImVec2(at.x + filled, at.y + 4),
                               ui::draw_color(transfer_bar_color(row.status)), 2);
    // The bar was painted without moving the cursor, so this reserves its 4 units of height for
    // the layout.
    ImGui::Dummy(ImVec2(width, 4));
    ImGui::PopID();
}

void transfer_row_body(const Transfer& row) {
    // The bold label is the tallest text measured for this line, so its height is taken before the
    // row is set up and the font is pushed again later to draw it.
    ui::push_font(ui::Family::Bold, 13);
    float height = ImGui::GetTextLineHeight();
    ui::pop_font();
    ui::Row line(height);
    line.item(13);
    lock_mark();
    ui::push_font(ui::Family::Bold, 13);
    line.item(height);
    ImGui::TextUnformatted(ellipsize(to_nfc(row.label), 30).c_str());
    ui::pop_font();
    line.item(ImGui::GetTextLineHeight());
    ui::colored_text(fmt::format("{} {}", row.outgoing ? "→" : "←", to_nfc(row.peer)), ui::secondary_text);
    // The text is built here to learn its width and again in transfer_status_label to draw it.
    // Both use the same row and the normal font, so the width reserved on the right matches what
    // is drawn.
    std::string state = transfer_state_text(row);
    line.item_right(ImGui::CalcTextSize(state.c_str()).x, ImGui::GetTextLineHeight());
    transfer_status_label(row);
}

void transfer_status_label(const Transfer& row) {
    ui::colored_text(transfer_state_text(row), ui::secondary_text);
}

} // namespace orvi
