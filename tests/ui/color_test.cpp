// Premultiplied palette colours handed to ImGui, which blends straight alpha.

#include "ui/color.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvi::ui {
namespace {

TEST(StraightColor, PackedChannelsAreTheRoundedQuotientForEveryAlpha) {
    // Every channel value against every alpha: round(v · 255 / a), capped at 255 for channels that
    // rounding left above their alpha. A float detour that drifts by one shows here.
    for (int a = 1; a < 256; ++a) {
        for (int v = 0; v < 256; ++v) {
            auto c8 = static_cast<std::uint8_t>(v);
            ImU32 got = straight_color_u32(Color{c8, c8, c8, static_cast<std::uint8_t>(a)});
            auto want = static_cast<ImU32>(std::min(255, (v * 255 + a / 2) / a));
            ASSERT_EQ((got >> IM_COL32_R_SHIFT) & 0xff, want) << "v " << v << " a " << a;
            ASSERT_EQ((got >> IM_COL32_B_SHIFT) & 0xff, want) << "v " << v << " a " << a;
            ASSERT_EQ(got >> IM_COL32_A_SHIFT, static_cast<ImU32>(a));
        }
    }
}

TEST(StraightColor, ClearStaysClearAndOpaqueColoursPassUnchanged) {
    EXPECT_EQ(straight_color_u32(Color{0, 0, 0, 0}), 0u);
    EXPECT_EQ(straight_color_u32(Color{140, 150, 175, 255}), IM_COL32(140, 150, 175, 255));
    ImVec4 v = straight_color(Color{0, 0, 0, 0});
    EXPECT_EQ(v.x + v.y + v.z + v.w, 0);
}

} // namespace
} // namespace orvi::ui
