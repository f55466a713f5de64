/*
 * Makes fonts current for ImGui text by family and size, scaling a font to the size asked for. A
 * push gets font and scale from font_for(), writes the scale into the ImFont itself and records
 * both on a per-thread stack. Pops must match pushes in reverse order, because pop_font() restores
 * the scale beneath from that stack.
 */
#include "ui/text_style.h"

#include "ui/fonts.h"

#include <imgui.h>

#include <vector>

namespace orvi::ui {

namespace {

struct Pushed {
    ImFont* font;
    float scale;
};

// The pushes of the current frame, so that a pop restores the scale of the font beneath.
std::vector<Pushed>& push_stack() {
    thread_local std::vector<Pushed> stack;
    return stack;
}

} // namespace

FontSpec text_style_font(TextStyle style) {
    switch (style) {
    case TextStyle::Small:
        return {Family::Proportional, 11};
    case TextStyle::Body:
        return {Family::Proportional, 13.5f};
    case TextStyle::Button:
        return {Family::Proportional, 13};
    case TextStyle::Heading:
        return {Family::Bold, 18};
    case TextStyle::Monospace:
        return {Family::Proportional, 13};
    }
    return {Family::Proportional, 13};
}

ImFont* font_for(Family family, float size, float* scale) {
    FontChoice choice;
    if (FontRegistry* registry = current_font_registry())
        choice = choose_font(*registry, family, size);
    // With no font chosen, the atlas's first font is scaled instead: size 12 on a base of 16 gives
    // 0.75.
    if (!choice.font) {
        choice.font = ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0];
        float base = choice.font ? choice.font->FontSize * ImGui::GetIO().FontGlobalScale : 0;
        choice.scale = base > 0 ? size / base : 1;
    }
    if (scale)
        *scale = choice.scale;
    return choice.font;
}

void push_font(Family family, float size) {
    float scale = 1;
    ImFont* font = font_for(family, size, &scale);
    // An entry is recorded even without a font, so that the matching pop removes it and not an
    // outer one.
    if (!font) {
        ImGui::PushFont(nullptr);
        push_stack().push_back({nullptr, 1});
        return;
    }
    // ImGui reads the font's scale when it makes the font current.
    font->Scale = scale;
    ImGui::PushFont(font);
    push_stack().push_back({font, scale});
}

void push_text_style(TextStyle style) {
    auto spec = text_style_font(style);
    push_font(spec.family, spec.size);
}

void pop_font() {
    auto& stack = push_stack();
    if (!stack.empty()) {
        // The reset precedes the restore, since both entries may hold the same ImFont.
        if (stack.back().font)
            stack.back().font->Scale = 1;
        stack.pop_back();
        if (!stack.empty() && stack.back().font)
            stack.back().font->Scale = stack.back().scale;
    }
    // Comes last, as ImGui reads the restored scale here.
    ImGui::PopFont();
}

} // namespace orvi::ui
