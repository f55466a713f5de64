#include "ui/text_style.h"

#include <imgui.h>

namespace orvi::ui {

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

// Placeholder until the font atlas lands: the current font stands in for every family and size.
void push_font(Family, float) { ImGui::PushFont(nullptr); }
void push_text_style(TextStyle style) {
    auto spec = text_style_font(style);
    push_font(spec.family, spec.size);
}
void pop_font() { ImGui::PopFont(); }

} // namespace orvi::ui
