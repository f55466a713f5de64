// The pill's geometry, springs, opacity, icons and the start tab.

#include "app/app.h"
#include "app/island.h"
#include "app/pill.h"
#include "ui/icons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvi {
namespace {

TEST(Spring, SettlesExactlyOnItsTarget) {
    for (float target : {624.0f, 24.0f, 410.0f}) {
        Spring s{196, 0};
        int steps = 0;
        // The cap of 10000 ends the loop if the spring never settles, so the test fails instead of
        // hanging. The limit of 200 steps below is about 3.3 seconds at 60 frames per second.
        while (spring_step(s, target, 1.0f / 60) && steps < 10000)
            ++steps;
        EXPECT_LT(steps, 200) << target;
        // Compared exactly, so spring_step has to put the target itself into the value when it
        // comes to rest, not just stop near it.
        EXPECT_EQ(s.value, target);
        EXPECT_EQ(s.velocity, 0);
        // At rest it stays put.
        EXPECT_FALSE(spring_step(s, target, 1.0f / 60));
        EXPECT_EQ(s.value, target);
    }
}

// A step of 0.02 must be worked out as two halves, each updating the velocity first and moving by
// the new one. That gives a velocity near 635.9 and a value near 10.16; a single full step would
// give 760 and 15.2.
TEST(Spring, TwoHalfStepsOfVelocityThenValue) {
    Spring s{0, 0};
    EXPECT_TRUE(spring_step(s, 100, 0.02f));
    // v1 = 380·100·0.01 = 380; x1 = 3.8; v2 = 380 + (380·96.2 − 28.850513·380)·0.01; x2 = x1 + v2·0.01
    float v2 = 380 + (380 * 96.2f - 28.850513f * 380) * 0.01f;
    EXPECT_NEAR(s.velocity, v2, 1e-3);
    EXPECT_NEAR(s.value, 3.8f + v2 * 0.01f, 1e-3);
}

TEST(Spring, KeepsVelocityWhenTheTargetChangesAndReportsNaNAsMoving) {
    Spring s{196, 0};
    spring_step(s, 624, 1.0f / 60);
    float v = s.velocity;
    spring_step(s, 196, 1.0f / 60);
    // One step towards 624 leaves the value close to 196, so the pull back is weak and the
    // velocity must still point forward.
    EXPECT_GT(s.velocity, 0); // bent, not restarted
    EXPECT_LT(s.velocity, v + 1000);
    // Comparisons with NaN are false, so a broken value never passes for being at rest and the
    // spring keeps reporting movement.
    Spring broken{std::numeric_limits<float>::quiet_NaN(), 0};
    EXPECT_TRUE(spring_step(broken, 36, 1.0f / 60));
}

// The cases build on one App, so their order matters: each new state must win over those set
// before it. At the end the dot wins even though expanded is still true, because the notice that
// held it back is gone.
TEST(Pill, TargetsFirstMatchingRowWins) {
    App app;
    NowPlaying playing{"Bài hát", "Ca sĩ", "app", true}, paused{"x", "y", "z", false};
    EXPECT_EQ(pill_target(app, std::nullopt), (PillSize{196, 36}));
    EXPECT_EQ(pill_target(app, paused), (PillSize{196, 36}));
    EXPECT_EQ(pill_target(app, playing), (PillSize{290, 36}));
    app.notice = Notice{"t", "b", 5};
    EXPECT_EQ(pill_target(app, playing), (PillSize{300, 44}));
    app.expanded = true;
    EXPECT_EQ(pill_target(app, playing), (PillSize{624, 410}));
    app.dot = true;
    EXPECT_EQ(pill_target(app, playing), (PillSize{624, 410})); // a notice in the dot is shown
    app.notice.reset();
    EXPECT_EQ(pill_target(app, playing), (PillSize{24, 24}));
}

TEST(Pill, OpacityInTheDot) {
    App app;
    EXPECT_FLOAT_EQ(pill_opacity(app), 1.0f);
    app.dot = true;
    EXPECT_FLOAT_EQ(pill_opacity(app), 0.4f);
    app.notice = Notice{"t", "b", 5};
    EXPECT_FLOAT_EQ(pill_opacity(app), 0.85f);
}

// The radius is half the height, rounded and capped at 24: 25 gives 12.5 and so 13, while 410
// gives 205 and so 24.
TEST(Pill, CornerRadius) {
    struct Case {
        float h;
        int radius;
    } cases[] = {{24, 12}, {36, 18}, {44, 22}, {48, 24}, {410, 24}, {25, 13}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(pill_corner_radius(c.h), c.radius) << c.h;
}

// The pill is centred on 330 with its top at 6, and the region is one point larger on each side.
// For 196 × 36 that is 231, 5, 429, 43. At scale 1.5 these become 346.5, 7.5, 643.5 and 64.5; left
// and top round down, right and bottom round up, so the scaled edge is not cut.
TEST(Pill, RegionInPixels) {
    EXPECT_EQ(pill_region(196, 36, 1.5f), (WindowRegion{346, 7, 644, 65}));
    EXPECT_EQ(pill_region(196, 36, 1.0f), (WindowRegion{231, 5, 429, 43}));
    EXPECT_EQ(pill_region(624, 410, 1.0f), (WindowRegion{17, 5, 643, 417}));
    EXPECT_EQ(pill_region(24, 24, 2.0f), (WindowRegion{634, 10, 686, 62}));
}

TEST(Pill, TruncationToInt32) {
    EXPECT_EQ(to_i32(std::nan("")), 0);
    EXPECT_EQ(to_i32(3e9), 2147483647);
    // This is 2^31 − 128, the largest float below 2^31, and it already gives the upper limit.
    EXPECT_EQ(to_i32(2147483520.0), 2147483647);
    EXPECT_EQ(to_i32(-1.9), -1);
    EXPECT_EQ(to_i32(990.99), 990);
}

TEST(StartTab, ValidValuesOpenPinnedOthersAreIgnored) {
    struct Case {
        const char* value;
        int tab; // −1: ignored
    } cases[] = {{"0", 0}, {"6", 6},  {"+4", 4},  {"004", 4}, {"7", -1}, {"-1", -1},
                 {"", -1}, {"+", -1}, {" 3", -1}, {"3 ", -1}, {"x", -1}};
    for (const auto& c : cases) {
        // A new App for each value, so an accepted one cannot leave the island open for the next.
        // For "0" only expanded and pinned show that it was accepted, since the tab is 0 anyway.
        App app;
        apply_start_tab(app, std::string_view(c.value));
        if (c.tab < 0) {
            EXPECT_FALSE(app.expanded) << c.value;
            EXPECT_FALSE(app.pinned) << c.value;
            EXPECT_EQ(app.tab, 0) << c.value;
        } else {
            EXPECT_TRUE(app.expanded) << c.value;
            EXPECT_TRUE(app.pinned) << c.value;
            EXPECT_EQ(app.tab, c.tab) << c.value;
        }
    }
    App unset;
    apply_start_tab(unset, std::nullopt);
    EXPECT_FALSE(unset.expanded);
}

TEST(Icons, SizesAndAnOpaqueMarkOnATransparentGround) {
    auto big = island_icon_rgba();
    auto small = small_icon_rgba();
    // Four bytes per pixel: 64 × 64 × 4 and 32 × 32 × 4. These are assertions because the lambda
    // below indexes without a bounds check.
    ASSERT_EQ(big.size(), 16384u);
    ASSERT_EQ(small.size(), 4096u);
    auto alpha = [](std::span<const std::uint8_t> icon, int size, int x, int y) {
        // Alpha is the fourth byte of a pixel, with rows stored one after another: (32, 32) in the
        // big icon is byte 8323.
        return icon[(y * size + x) * 4 + 3];
    };
    EXPECT_EQ(alpha(big, 64, 0, 0), 0); // corner: outside the hexagon
    EXPECT_EQ(alpha(big, 64, 63, 63), 0);
    EXPECT_EQ(alpha(big, 64, 32, 32), 255);  // centre: the dark inner hexagon
    EXPECT_EQ(alpha(small, 32, 16, 4), 255); // the gradient band near the top
    EXPECT_EQ(alpha(small, 32, 0, 0), 0);
}

TEST(WindowOptions, TheIslandWindow) {
    auto options = island_window_options();
    EXPECT_EQ(options.title, "Orvi Island");
    EXPECT_EQ(options.app_id, "Orvi");
    // The width must stay in step with pill_region, whose results are centred on 330, half of 660.
    EXPECT_EQ(options.width, 660);
    EXPECT_EQ(options.height, 440);
    EXPECT_EQ(options.x, -4000);
    EXPECT_EQ(options.y, -4000);
    EXPECT_TRUE(options.transparent);
    EXPECT_FALSE(options.decorated);
    EXPECT_FALSE(options.resizable);
    EXPECT_FALSE(options.focus_on_show);
    EXPECT_EQ(options.icon_size, 64);
    // With alpha 0 too, whatever the frame leaves unpainted stays see-through.
    EXPECT_EQ(transparent_clear_color(), (std::array<float, 4>{0, 0, 0, 0}));
}

} // namespace
} // namespace orvi
