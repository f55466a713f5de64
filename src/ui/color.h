#pragma once
// Colours as the palette and the painters give them, and their conversion for ImGui.
//
// The palette's colours are opaque or premultiplied (alpha already multiplied into r, g, b). ImGui
// blends with straight alpha, so every premultiplied colour is divided back by its alpha before it
// reaches a draw list or a style slot: a premultiplied (13,45,71,71) is drawn as (47,162,255) at 71.

#include <imgui.h>

#include <cstdint>

namespace orvi::ui {

// Opaque, or with its alpha already multiplied into r, g, b.
struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color&) const = default;
};

// The straight-alpha form: channel / alpha, capped at 1 (rounding can push it over); all zero for
// alpha 0. For ImGui::PushStyleColor, which applies the style alpha itself.
ImVec4 straight_color(Color premultiplied);
// The same, packed for a draw list or a vertex, without the style alpha.
ImU32 straight_color_u32(Color premultiplied);

// The straight-alpha form with the style alpha (ImGuiStyleVar_Alpha, the panel's opacity) applied,
// for shapes added to a draw list directly.
ImVec4 draw_color_vec(Color premultiplied);
ImU32 draw_color(Color premultiplied);

} // namespace orvi::ui
