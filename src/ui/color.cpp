#include "ui/color.h"

#include <algorithm>

namespace orvi::ui {

ImVec4 straight_color(Color c) {
    if (c.a == 0)
        return ImVec4(0, 0, 0, 0);
    // One division per channel: packed back to 8 bits it gives round(v · 255 / a) exactly.
    auto a = static_cast<float>(c.a);
    auto un = [a](std::uint8_t v) { return std::min(1.0f, static_cast<float>(v) / a); };
    return ImVec4(un(c.r), un(c.g), un(c.b), a / 255.0f);
}

ImU32 straight_color_u32(Color c) {
    if (c.a == 0)
        return IM_COL32(0, 0, 0, 0);
    ImU32 packed = ImGui::ColorConvertFloat4ToU32(straight_color(c));
    // Keep the alpha byte as given rather than through the float round trip.
    return (packed & ~IM_COL32_A_MASK) | (static_cast<ImU32>(c.a) << IM_COL32_A_SHIFT);
}

ImVec4 draw_color_vec(Color c) {
    ImVec4 v = straight_color(c);
    v.w *= ImGui::GetStyle().Alpha;
    return v;
}

ImU32 draw_color(Color c) {
    return ImGui::ColorConvertFloat4ToU32(draw_color_vec(c));
}

} // namespace orvi::ui
