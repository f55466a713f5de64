#include "ui/layout.h"

#include "ui/text_style.h"
#include "ui/widgets.h"

#include <imgui_internal.h>

#include <algorithm>

namespace orvi::ui {

// Raising CursorMaxPos as well makes a gap at the end count in the enclosing group's height.
void space(float n) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->DC.CursorPos.y += n;
    window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, window->DC.CursorPos.y);
}

float available_width() {
    return std::max(0.0f, ImGui::GetContentRegionAvail().x);
}

void take_available_width() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, ImGui::GetContentRegionMaxAbs().x);
}

// The last argument leaves out anything after "##", so "Add##2" measures as "Add".
ImVec2 button_size(std::string_view label) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImVec2 text = ImGui::CalcTextSize(label.data(), label.data() + label.size(), true);
    return ImVec2(text.x + style.FramePadding.x * 2, text.y + style.FramePadding.y * 2);
}

bool small_button(const char* label) {
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 0));
    bool clicked = button(label);
    ImGui::PopStyleVar();
    return clicked;
}

// The 8 is small_button's side padding of 4, twice; the two must change together.
float small_button_width(const char* label) {
    push_text_style(TextStyle::Button);
    float width = ImGui::CalcTextSize(label, nullptr, true).x + 8;
    pop_font();
    return width;
}

float small_button_height() {
    push_text_style(TextStyle::Button);
    float height = ImGui::GetFontSize();
    pop_font();
    return height;
}

// A negative spacing selects the style's own item spacing.
Row::Row(float min_height, float spacing) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    m_spacing = spacing >= 0 ? spacing : ImGui::GetStyle().ItemSpacing.x;
    m_right = ImGui::GetContentRegionMaxAbs().x;
    ImGui::BeginGroup();
    m_top = window->DC.CursorPos.y;
    m_height = min_height;
}

// In a row 28 high, an item of 26 starts 1 below the top; one taller than the row starts at the
// top. Room from add_space() is used up by one call, and is dropped if that is the first item.
void Row::item(float height) {
    if (!m_first)
        ImGui::SameLine(0, m_spacing + m_extra);
    m_extra = 0;
    m_first = false;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->DC.CursorPos.y = m_top + std::max(0.0f, (m_height - height) * 0.5f);
    // SameLine keeps the previous item's line height; the row's own height governs instead.
    window->DC.CurrLineSize.y = 0;
    window->DC.PrevLineSize.y = 0;
}

void Row::item_right(float width, float height) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (!m_first)
        ImGui::SameLine(0, 0);
    m_first = false;
    // With the right edge at 300, a width of 40 starts at 260, or further right if earlier items
    // already reach past that.
    window->DC.CursorPos.x = std::max(window->DC.CursorPos.x, m_right - width);
    window->DC.CursorPos.y = m_top + std::max(0.0f, (m_height - height) * 0.5f);
    window->DC.CurrLineSize.y = 0;
    window->DC.PrevLineSize.y = 0;
}

Row::~Row() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Keeps the minimum height when all items are shorter; it must precede EndGroup, which reads
    // this value.
    window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, m_top + m_height);
    ImGui::EndGroup();
}

void centered_text(std::string_view text, Color color) {
    float avail = available_width();
    float width = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Text wider than the room starts at the left instead of shifting out of it.
    window->DC.CursorPos.x += std::max(0.0f, (avail - width) * 0.5f);
    colored_text(text, color);
}

void colored_text(std::string_view text, Color color, bool wrap) {
    ImGui::PushStyleColor(ImGuiCol_Text, straight_color(color));
    if (wrap)
        ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (wrap)
        ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void keep_in_view(const char *slot, ImGuiID key) {
    ImGuiStorage *storage = ImGui::GetStateStorage();
    ImGui::PushID(slot);
    ImGuiID shown = ImGui::GetID("shown");
    ImGuiID frame = ImGui::GetID("frame");
    ImGui::PopID();
    int now = ImGui::GetFrameCount();
    // Shown in the frame before with the same content: seen already.
    bool seen = storage->GetInt(shown) == static_cast<int>(key) && storage->GetInt(frame) == now - 1;
    storage->SetInt(shown, static_cast<int>(key));
    storage->SetInt(frame, now);
    if (seen)
        return;
    float top = ImGui::GetWindowPos().y, bottom = top + ImGui::GetWindowHeight();
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    // ImGui clamps the new offset to the content at the next frame.
    float margin = ImGui::GetStyle().WindowPadding.y + ImGui::GetStyle().ItemSpacing.y;
    if (max.y > bottom)
        ImGui::SetScrollY(ImGui::GetScrollY() + (max.y - bottom) + margin);
    else if (min.y < top)
        ImGui::SetScrollY(ImGui::GetScrollY() - (top - min.y) - margin);
}

} // namespace orvi::ui
