#include "ui/theme.h"

#include "ui/color.h"

#include <imgui.h>

namespace orvi {

void apply_theme(ImGuiStyle& style) {
    style = ImGuiStyle();
    ImGui::StyleColorsDark(&style);

    style.ItemSpacing = ImVec2(8, 6);
    style.FramePadding = ImVec2(10, 5); // the padding inside buttons
    style.ScrollbarSize = 6;

    // Corners of widgets in every state but "open" (menus and combo boxes keep ImGui's).
    style.FrameRounding = 8;
    style.GrabRounding = 8;
    style.TabRounding = 8;

    // The 1-point outline widgets have at rest (white at about 11 %).
    style.FrameBorderSize = 1;

    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = ui::straight_color({236, 240, 250});
    c[ImGuiCol_FrameBg] = ui::straight_color({20, 24, 36}); // text-edit fields
    c[ImGuiCol_FrameBgHovered] = ui::straight_color({30, 36, 54});
    c[ImGuiCol_ScrollbarBg] = ui::straight_color({20, 24, 36}); // the darkest background
    c[ImGuiCol_WindowBg] = ui::straight_color({20, 24, 36});
    c[ImGuiCol_TextSelectedBg] = ui::straight_color({20, 72, 115, 115});
    c[ImGuiCol_NavHighlight] = ui::straight_color({45, 160, 255}); // the selection outline
    c[ImGuiCol_Border] = ui::straight_color({28, 28, 28, 28});
    c[ImGuiCol_Button] = ui::straight_color({20, 24, 36});
    c[ImGuiCol_ButtonHovered] = ui::straight_color({30, 36, 54});
    c[ImGuiCol_ButtonActive] = ui::straight_color({23, 80, 128, 128});
    c[ImGuiCol_CheckMark] = ui::straight_color({236, 240, 250});
    c[ImGuiCol_SliderGrab] = ui::straight_color({236, 240, 250});
    c[ImGuiCol_SliderGrabActive] = ui::straight_color({255, 255, 255});
    c[ImGuiCol_Header] = ui::straight_color({20, 72, 115, 115});
    c[ImGuiCol_HeaderHovered] = ui::straight_color({30, 36, 54});
    c[ImGuiCol_HeaderActive] = ui::straight_color({23, 80, 128, 128});
    c[ImGuiCol_TextDisabled] = ui::straight_color({140, 150, 175});
}

} // namespace orvi
