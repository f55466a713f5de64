/*
 * Checks how a growth from 0 to 1 turns into the drawn plant, the message beside it and the row of
 * cup dots. The plant tests recompute the expected geometry from the same two anchors, so a change
 * to the drawing's proportions has to be repeated here.
 */
#include "tabs/water_garden.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvi {
namespace {

// Stem and leaf positions are measured from these: x from a, y upwards from c.
constexpr float a = 100, c = 180;

TEST(GardenPlant, StagesFollowTheGrowth) {
    GardenPlant seed = garden_plant(0, a, c);
    EXPECT_TRUE(seed.seed);
    EXPECT_TRUE(seed.leaves.empty());
    EXPECT_FALSE(seed.bud);
    EXPECT_TRUE(seed.petals.empty());

    GardenPlant half = garden_plant(0.5f, a, c);
    EXPECT_FALSE(half.seed);
    EXPECT_EQ(half.leaves.size(), 3u);
    EXPECT_TRUE(half.bud);
    EXPECT_TRUE(half.petals.empty());
    // Half grown, the stem is 110 * 0.5 + 20 = 75 long, so its top lies at 180 - 6 - 75 = 99.
    EXPECT_FLOAT_EQ(half.stem_top, c - 6 - (110 * 0.5f + 20));

    GardenPlant sprout = garden_plant(0.01f, a, c);
    // Six leaves times 0.01 would truncate to none; any visible sprout must still carry one.
    EXPECT_EQ(sprout.leaves.size(), 1u);
    EXPECT_TRUE(sprout.bud);

    GardenPlant full = garden_plant(1, a, c);
    EXPECT_EQ(full.leaves.size(), 6u);
    EXPECT_FALSE(full.bud);
    ASSERT_EQ(full.petals.size(), 6u);
    for (const auto &petal : full.petals) {
        // Petal centres sit on a circle of radius 11 around the stem's top, the first one directly
        // to its right.
        EXPECT_NEAR(std::hypot(petal.x - a, petal.y - full.stem_top), 11, 1e-3);
        EXPECT_FLOAT_EQ(petal.radius, 8);
    }
    EXPECT_NEAR(full.petals[0].x, a + 11, 1e-4);
    EXPECT_NEAR(full.petals[0].y, full.stem_top, 1e-4);
}

TEST(GardenPlant, LeavesAlternateSidesAndShrinkUpTheStem) {
    GardenPlant plant = garden_plant(1, a, c);
    // The stem's length at full growth, 110 + 20.
    float s = 130;
    for (std::size_t i = 0; i < plant.leaves.size(); ++i) {
        const GardenLeaf &leaf = plant.leaves[i];
        // h falls from 12 at the lowest leaf to 9.5 at the sixth. Leaf 0 is thus centred at x = 86
        // with a radius of 15, reaching 1 past the stem's line so that the two join.
        float h = (1 - i / 6.0f) * 3 + 9;
        EXPECT_FLOAT_EQ(leaf.x, i % 2 == 0 ? a - (h + 2) : a + (h + 2)) << i;
        EXPECT_FLOAT_EQ(leaf.y, (c - 20) - i * (s - 14) / 6) << i;
        EXPECT_FLOAT_EQ(leaf.radius_x, h + 3) << i;
        EXPECT_FLOAT_EQ(leaf.radius_y, 0.55f * h) << i;
    }
    EXPECT_FLOAT_EQ(plant.leaves[0].radius_x, 15);
}

TEST(WaterStage, MessageByGrowth) {
    EXPECT_EQ(water_stage_message(0), "Uống cốc đầu tiên để gieo hạt.");
    EXPECT_EQ(water_stage_message(0.125f), "Mầm đã nhú. Uống thêm nước nhé.");
    // The middle steps include their lower bound: just under 0.5 keeps the sprout's text, and only
    // a full 1 gives the flower's.
    EXPECT_EQ(water_stage_message(0.4999f), "Mầm đã nhú. Uống thêm nước nhé.");
    EXPECT_EQ(water_stage_message(0.5f), "Cây đang lớn nhanh, cố thêm chút nữa.");
    EXPECT_EQ(water_stage_message(0.875f), "Cây đang lớn nhanh, cố thêm chút nữa.");
    EXPECT_EQ(water_stage_message(1), "Cây đã nở hoa. Tuyệt lắm!");
}

TEST(CupDots, AtMostSixteenFilledUpToTheCount) {
    EXPECT_EQ(cup_dot_count(8), 8u);
    EXPECT_EQ(cup_dot_count(16), 16u);
    EXPECT_EQ(cup_dot_count(40), 16u);
    EXPECT_EQ(cup_dot_count(0), 0u);
    int drunk = 0;
    for (std::uint32_t i = 0; i < cup_dot_count(8); ++i)
        drunk += cup_is_drunk(i, 12);
    EXPECT_EQ(drunk, 8); // twelve cups on a goal of eight fill the eight dots
    EXPECT_TRUE(cup_is_drunk(3, 4));
    // Dots count from zero, so four cups fill dots 0 to 3.
    EXPECT_FALSE(cup_is_drunk(4, 4));
}

} // namespace
} // namespace orvi
