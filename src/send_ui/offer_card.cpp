/*
 * Draws one incoming offer as wrapped text on the left and two answer buttons on the right, and
 * passes the click on. The card measures the buttons first, because their width decides where the
 * text must wrap, and draws them last, because the height of the text decides where they are
 * centred. The answer travels back as an optional value and reaches the shared LAN state through
 * answer_offer only after the card is drawn. Nothing is kept between frames.
 */
#include "send_ui/lan_send_tab.h"

#include "base/text.h"
#include "base/utf8.h"
#include "send_ui/send_actions.h"
#include "ui/frames.h"
#include "ui/layout.h"
#include "ui/text_style.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

namespace orvi {

namespace {

constexpr ui::Color cyan{0, 229, 255, 255};
constexpr ui::Color accept_fill{41, 121, 255, 255};

// Measures under the font the button will later be drawn with. The family and size passed in must
// match those in offer_buttons, or the reserved width and the drawn width drift apart.
ImVec2 text_size(ui::Family family, float size, const char* text) {
    ui::push_font(family, size);
    ImVec2 extent = ui::button_size(text);
    ui::pop_font();
    return extent;
}

} // namespace

void offer_row(const OfferView& offer, const Shared<LanState>& lan) {
    // Every card has buttons with the same labels, so the transfer id keeps the ImGui ids of
    // different offers apart.
    ImGui::PushID(static_cast<int>(offer.transfer_id));
    offer_card(offer, lan);
    ImGui::PopID();
}

void offer_card(const OfferView& offer, const Shared<LanState>& lan) {
    float left = ImGui::GetCursorScreenPos().x;
    float right = left + ui::available_width();
    float top = ImGui::GetCursorScreenPos().y;
    ImVec2 accept = text_size(ui::Family::Bold, 13.5f, "Nhận");
    ImVec2 refuse = ui::button_size("Từ chối");
    float buttons = accept.x + ImGui::GetStyle().ItemSpacing.x + refuse.x;
    // The text keeps clear of the buttons: it wraps before them.
    ImGui::PushTextWrapPos(std::max(left + 1, right - buttons - ImGui::GetStyle().ItemSpacing.x) -
                           ImGui::GetWindowPos().x);
    // offer_card_text closes a group as its last step, so GetItemRectMax below gives the bottom of
    // the whole text block and not of its last line.
    offer_card_text(offer);
    ImGui::PopTextWrapPos();
    float bottom = ImGui::GetItemRectMax().y;
    float height = std::max(accept.y, refuse.y);
    ImVec2 after = ImGui::GetCursorScreenPos();
    // Centres the buttons on the text: with text 80 high and buttons 24 high they start 28 below
    // the top. Text shorter than the buttons gives a negative offset, which the max turns into 0.
    ImGui::SetCursorScreenPos(ImVec2(right - buttons, top + std::max(0.0f, (bottom - top - height) / 2)));
    std::optional<bool> answer = offer_buttons();
    // Returns to the position under the text, so the next card does not start beside the buttons.
    // The empty item makes ImGui accept the moved cursor as part of the layout.
    ImGui::SetCursorScreenPos(after);
    ImGui::Dummy(ImVec2(0, 0));
    if (answer)
        answer_offer(lan, offer.transfer_id, *answer);
}

void offer_card_text(const OfferView& offer) {
    ImGui::BeginGroup();
    ui::push_font(ui::Family::Bold, 14);
    ImGui::TextWrapped("%s", fmt::format("{} muốn gửi cho bạn", to_nfc(offer.peer)).c_str());
    ui::pop_font();
    ui::colored_text(fmt::format("{} · {}", ellipsize(to_nfc(offer.label), 40), format_size(offer.total)),
                     ui::secondary_text, true);
    offer_code_line(offer.verify_code);
    ui::colored_text("Chỉ bấm Nhận nếu máy gửi hiện đúng mã này.", ui::secondary_text, true);
    ImGui::EndGroup();
}

void offer_code_line(const std::string& verify_code) {
    // The row needs its height before its first item, so the larger code font is pushed once only
    // to be measured.
    ui::push_font(ui::Family::Bold, 15);
    float height = ImGui::GetTextLineHeight();
    ui::pop_font();
    ui::Row row(height);
    row.item(ImGui::GetTextLineHeight());
    ui::colored_text("Mã xác minh", ui::secondary_text);
    ui::push_font(ui::Family::Bold, 15);
    row.item(height);
    ui::colored_text(verify_code, cyan);
    ui::pop_font();
}

std::optional<bool> offer_buttons() {
    std::optional<bool> answer;
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 16);
    if (ImGui::Button("Từ chối"))
        answer = false;
    ImGui::SameLine();
    ui::push_font(ui::Family::Bold, 13.5f);
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
    // The three button states share one fill, so the colour stays the same under the pointer and
    // while pressed.
    ImGui::PushStyleColor(ImGuiCol_Button, ui::straight_color(accept_fill));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::straight_color(accept_fill));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ui::straight_color(accept_fill));
    if (ImGui::Button("Nhận"))
        answer = true;
    ImGui::PopStyleColor(4);
    ui::pop_font();
    ImGui::PopStyleVar();
    return answer;
}

} // namespace orvi
