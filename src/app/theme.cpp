#include "app/theme.h"

#include "ui/color.h"

#include <imgui.h>

namespace orvi {

namespace {

ImVec4 rgb(int r, int g, int b) {
    return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, 1);
}

} // namespace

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
    c[ImGuiCol_Text] = rgb(236, 240, 250);
    c[ImGuiCol_FrameBg] = rgb(20, 24, 36); // text-edit fields
    c[ImGuiCol_FrameBgHovered] = rgb(30, 36, 54);
    c[ImGuiCol_ScrollbarBg] = rgb(20, 24, 36); // the darkest background
    c[ImGuiCol_WindowBg] = rgb(20, 24, 36);
    c[ImGuiCol_TextSelectedBg] = ui::straight_color(ui::Color{20, 72, 115, 115});
    c[ImGuiCol_NavHighlight] = rgb(45, 160, 255); // the selection outline
    c[ImGuiCol_Border] = ui::straight_color(ui::Color{28, 28, 28, 28});
    c[ImGuiCol_Button] = rgb(20, 24, 36);
    c[ImGuiCol_ButtonHovered] = rgb(30, 36, 54);
    c[ImGuiCol_ButtonActive] = ui::straight_color(ui::Color{23, 80, 128, 128});
    c[ImGuiCol_CheckMark] = rgb(236, 240, 250);
    c[ImGuiCol_SliderGrab] = rgb(236, 240, 250);
    c[ImGuiCol_SliderGrabActive] = rgb(255, 255, 255);
    c[ImGuiCol_Header] = ui::straight_color(ui::Color{20, 72, 115, 115});
    c[ImGuiCol_HeaderHovered] = rgb(30, 36, 54);
    c[ImGuiCol_HeaderActive] = ui::straight_color(ui::Color{23, 80, 128, 128});
    c[ImGuiCol_TextDisabled] = rgb(140, 150, 175);
}

} // namespace orvi
