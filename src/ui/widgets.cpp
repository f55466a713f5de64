#include "ui/widgets.h"

#include "ui/color.h"
#include "ui/text_style.h"

#include <imgui_internal.h>

#include <algorithm>

namespace orvi::ui {

namespace {

constexpr Color hovered_outline{23, 80, 128, 128}; // the accent at half opacity
constexpr Color hovered_text{255, 255, 255, 255};
constexpr Color check_box_fill{30, 36, 54, 255};
// ImGui's own dark look for the outline of a pressed widget.
const ImVec4 pressed_outline(0.43f, 0.43f, 0.50f, 0.50f);

// Set for one frame of one context: the PDF viewer's window, drawn on the same thread, keeps the
// whole of its own display.
struct Area {
    ImGuiContext* context = nullptr;
    int frame = -1;
    ImVec2 min, max;
};
Area& hover_area() {
    thread_local Area area;
    return area;
}

} // namespace

HoverLook::HoverLook(ImGuiID id, Foreground foreground) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    bool pressed = id != 0 && g.ActiveId == id;
    bool hovered = id != 0 && g.HoveredIdPreviousFrame == id;
    if (!pressed && !hovered)
        return;
    ImGui::PushStyleColor(ImGuiCol_Border, pressed ? pressed_outline : straight_color(hovered_outline));
    ImGui::PushStyleColor(ImGuiCol_CheckMark, straight_color(hovered_text));
    m_colors = 2;
    if (foreground == Foreground::Theme) {
        ImGui::PushStyleColor(ImGuiCol_Text, straight_color(hovered_text));
        ++m_colors;
    }
}

HoverLook::~HoverLook() {
    if (m_colors)
        ImGui::PopStyleColor(m_colors);
}

bool button(const char* label, ImVec2 size, Foreground foreground) {
    push_text_style(TextStyle::Button);
    bool clicked = false;
    {
        HoverLook look(ImGui::GetID(label), foreground);
        clicked = ImGui::Button(label, size);
    }
    pop_font();
    return clicked;
}

bool checkbox(const char* label, bool* value) {
    ImGui::PushStyleColor(ImGuiCol_FrameBg, straight_color(check_box_fill));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, straight_color(check_box_fill));
    bool changed = false;
    {
        HoverLook look(ImGui::GetID(label));
        changed = ImGui::Checkbox(label, value);
    }
    ImGui::PopStyleColor(2);
    return changed;
}

void set_hover_text_area(ImVec2 min, ImVec2 max) {
    hover_area() = {ImGui::GetCurrentContext(), ImGui::GetFrameCount(), min, max};
}

void hover_text(std::string_view text) {
    const ImGuiIO& io = ImGui::GetIO();
    Area area = hover_area();
    if (area.context != ImGui::GetCurrentContext() || area.frame != ImGui::GetFrameCount())
        area = {nullptr, 0, ImVec2(0, 0), io.DisplaySize};
    // The look's own padding: panels draw their content with none pushed.
    const ImVec2 pad = ImGuiStyle().WindowPadding;
    float wrap = std::max(1.0f, area.max.x - area.min.x - 2 * pad.x);
    ImVec2 text_size = ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, wrap);
    ImVec2 size(text_size.x + 2 * pad.x, text_size.y + 2 * pad.y);
    // Below and right of the pointer, as ImGui places it; above the pointer when there is no room
    // below; then pushed inside the area.
    ImVec2 mouse = io.MousePos;
    ImVec2 pos(mouse.x + 16, mouse.y + 8);
    if (pos.y + size.y > area.max.y)
        pos.y = mouse.y - 4 - size.y;
    pos.x = std::clamp(pos.x, area.min.x, std::max(area.min.x, area.max.x - size.x));
    pos.y = std::clamp(pos.y, area.min.y, std::max(area.min.y, area.max.y - size.y));
    ImGui::SetNextWindowPos(pos);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, pad);
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetCursorPos().x + wrap);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
    ImGui::PopStyleVar();
}

} // namespace orvi::ui
