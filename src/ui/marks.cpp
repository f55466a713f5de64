/*
 * Draws a pin on an ImGui draw list from one line and a few filled shapes. at() turns offsets in
 * fractions of the size into positions around the centre, so the mark scales with its size. The
 * needle is drawn first, so that the head lies over its upper end.
 */
#include "ui/marks.h"

#include <algorithm>

namespace orvi::ui {

namespace {

// Keeps only the alpha of `color`, so the needle fades with the head.
ImU32 needle_color(ImU32 color) {
    ImU32 alpha = (color >> IM_COL32_A_SHIFT) & 0xFF;
    return IM_COL32(200, 205, 215, alpha);
}

ImVec2 at(ImVec2 c, float s, float x, float y) {
    return ImVec2(c.x + x * s, c.y + y * s);
}

} // namespace

void paint_pin_mark(ImDrawList* painter, ImVec2 c, float size, PinMark mark, ImU32 color) {
    if (!painter || size <= 0)
        return;
    // Shapes in a unit box from -0.5 to 0.5, y downwards.
    float s = size;
    ImU32 needle = needle_color(color);
    // At least 1 thick: size 14 gives about 1.17, size 6 gives 1 instead of 0.5.
    float line = std::max(1.0f, size / 12);
    if (mark == PinMark::Round) {
        painter->AddLine(at(c, s, 0, 0.0f), at(c, s, 0, 0.5f), needle, line);
        painter->AddCircleFilled(at(c, s, 0, -0.18f), 0.3f * s, color, 16);
        painter->AddCircleFilled(at(c, s, -0.08f, -0.26f), 0.08f * s, IM_COL32(255, 255, 255, 90), 8);
        return;
    }
    // The pushpin leans 45°: needle to the lower left, head to the upper right.
    painter->AddLine(at(c, s, -0.05f, 0.05f), at(c, s, -0.48f, 0.48f), needle, line);
    ImVec2 collar[4] = {at(c, s, -0.22f, -0.02f), at(c, s, 0.02f, -0.26f), at(c, s, 0.2f, -0.08f),
                        at(c, s, -0.04f, 0.16f)};
    painter->AddConvexPolyFilled(collar, 4, color);
    ImVec2 stem[4] = {at(c, s, -0.02f, -0.14f), at(c, s, 0.1f, -0.26f), at(c, s, 0.22f, -0.14f),
                      at(c, s, 0.1f, -0.02f)};
    painter->AddConvexPolyFilled(stem, 4, color);
    painter->AddCircleFilled(at(c, s, 0.22f, -0.22f), 0.2f * s, color, 16);
}

} // namespace orvi::ui
