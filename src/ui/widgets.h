#pragma once
// Buttons, check boxes and hover texts in the theme's look.
//
// ImGui gives a widget one outline colour and one text colour whatever its state; the theme asks
// for the accent outline and white text while the pointer is on a widget, for check boxes filled
// (30, 36, 54) at rest, and for button labels at the "button" text size. The state is the one
// ImGui saw in the previous frame: the shell paints two frames for every wake-up, so the look has
// settled by the frame that is shown.
//
//   if (ui::button("Thêm")) …
//   if (ui::checkbox("##done", &note.done)) …
//   { ui::HoverLook look(ImGui::GetID("##pin")); ImGui::Button("##pin", size); }
//   if (ImGui::IsItemHovered()) ui::hover_text("Giữ đảo mở");

#include <imgui.h>

#include <cstdint>
#include <string_view>

namespace orvi::ui {

// Whether a widget's own text colour stays while it is hovered or pressed.
enum class Foreground : std::uint8_t { Theme, Keep };

// The hovered or pressed look for the widget with `id`, for as long as the object lives.
class HoverLook {
public:
    explicit HoverLook(ImGuiID id, Foreground foreground = Foreground::Theme);
    ~HoverLook();
    HoverLook(const HoverLook&) = delete;
    HoverLook& operator=(const HoverLook&) = delete;

private:
    int m_colors = 0;
};

// A button with its label at the "button" size (13).
bool button(const char* label, ImVec2 size = ImVec2(0, 0), Foreground foreground = Foreground::Theme);
// A check box filled (30, 36, 54), with the hovered look.
bool checkbox(const char* label, bool* value);

// Where hover texts may appear in this frame of the current context (screen points): the part of
// the window that is seen. In a frame that does not set it, the whole display.
void set_hover_text_area(ImVec2 min, ImVec2 max);
// A hover text beside the pointer, moved (and wrapped) so that it lies wholly inside that area.
void hover_text(std::string_view text);

} // namespace orvi::ui
