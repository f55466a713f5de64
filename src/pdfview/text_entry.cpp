/*
 * Draws the field for typed text with its two buttons and reports what the user chose this frame.
 * The text stays in the caller's string; only a commit passes it through placed_text.
 */
#include "pdfview/text_entry.h"

#include "pdfview/annotator_rules.h"
#include "ui/color.h"
#include "ui/text_style.h"

#include <imgui.h>
#include <imgui_stdlib.h>

namespace orvi {

namespace {

constexpr const char* hint = "Gõ chữ, Ctrl+Enter để đặt";
constexpr ImU32 hint_color = IM_COL32(0xA0, 0xA0, 0xA0, 255);

bool key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

} // namespace

TextEntryResult text_entry_buttons(const std::string& text) {
    TextEntryResult result;
    bool ctrl_enter = ImGui::GetIO().KeyCtrl && (key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter));
    // The button stands left of || so that it is drawn even in the frame where Ctrl+Enter is
    // pressed.
    if (ImGui::Button("Đặt chữ") || ctrl_enter)
        result.commit = placed_text(text);
    ImGui::SameLine();
    if (ImGui::Button("Huỷ") || key_pressed(ImGuiKey_Escape))
        result.cancel = true;
    return result;
}

TextEntryResult text_entry(std::string& text, float text_size, float zoom) {
    float font_size = text_box_font_size(text_size, zoom);
    ui::push_font(ui::Family::TypedText, font_size);
    float line = ImGui::GetTextLineHeight();
    ImVec2 size(text_box_width, line * 3 + ImGui::GetStyle().FramePadding.y * 2);
    ImGui::SetKeyboardFocusHere();
    ImGui::InputTextMultiline("##typed_text", &text, size);
    // The multi-line field has no hint of its own, so one is drawn over it, inset by the frame
    // padding.
    if (text.empty()) {
        ImVec2 at = ImGui::GetItemRectMin();
        at.x += ImGui::GetStyle().FramePadding.x;
        at.y += ImGui::GetStyle().FramePadding.y;
        ImGui::GetWindowDrawList()->AddText(at, hint_color, hint);
    }
    // Popped first, so the buttons do not take the zoomed text size.
    ui::pop_font();
    return text_entry_buttons(text);
}

} // namespace orvi
