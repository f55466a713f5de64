#include "app/top_bar.h"

#include "ui/color.h"
#include "ui/paint.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

// z of the cross product of (b − a) and (c − b).
float turn(DesignPoint a, DesignPoint b, DesignPoint c) {
    return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
}

TEST(Wordmark, FourLettersOfConvexPolygonsInsideTheDesignBox) {
    auto letters = wordmark_letters();
    ASSERT_EQ(letters.size(), 4u);
    const float offsets[] = {0, 116, 204, 292};
    for (std::size_t l = 0; l < letters.size(); ++l) {
        EXPECT_FLOAT_EQ(letters[l].offset, offsets[l]);
        float next = l + 1 < letters.size() ? offsets[l + 1] : 376;
        ASSERT_FALSE(letters[l].polygons.empty());
        for (const auto& polygon : letters[l].polygons) {
            ASSERT_GE(polygon.size(), 3u);
            // A fan from the first point is right only for convex polygons: every turn the same way.
            int positive = 0, negative = 0;
            for (std::size_t i = 0; i < polygon.size(); ++i) {
                float z =
                    turn(polygon[i], polygon[(i + 1) % polygon.size()], polygon[(i + 2) % polygon.size()]);
                positive += z > 1e-3f;
                negative += z < -1e-3f;
            }
            EXPECT_TRUE(positive == 0 || negative == 0) << "letter " << l;
            for (const auto& p : polygon) {
                EXPECT_GE(p.x + letters[l].offset, offsets[l] - 1e-3f);
                EXPECT_LE(p.x + letters[l].offset, next);
                EXPECT_GE(p.y, -1e-3f);
                EXPECT_LE(p.y, 100 + 1e-3f);
            }
        }
    }
}

TEST(Wordmark, MeshFitsItsSlotAndRunsAlongTheRamp) {
    const float left = 40, middle = 20;
    Mesh mesh = wordmark_mesh(left, middle, 0.5f);
    ASSERT_FALSE(mesh.vertices.empty());
    EXPECT_EQ(mesh.indices.size() % 3, 0u);
    for (auto i : mesh.indices)
        ASSERT_LT(i, mesh.vertices.size());
    float min_x = 1e9f, max_x = -1e9f;
    for (const auto& v : mesh.vertices) {
        EXPECT_GE(v.x, left + 2 - 1e-3f);
        EXPECT_LE(v.x, left + 54.88f);
        EXPECT_GE(v.y, middle - 6.5f - 1e-3f);
        EXPECT_LE(v.y, middle + 6.5f + 1e-3f);
        EXPECT_EQ(v.color.a, 128);
        min_x = std::min(min_x, v.x);
        max_x = std::max(max_x, v.x);
    }
    // The design point (0, 50) of the O: ramp_color((0/376 + 0.5) × 0.5), faded to half as a
    // premultiplied colour, so that it is drawn in the ramp's own hue at half opacity.
    bool found = false;
    for (const auto& v : mesh.vertices) {
        if (std::abs(v.x - (left + 2 + 0)) < 1e-3f && std::abs(v.y - middle) < 1e-3f) {
            Rgba ramp = ramp_color(0.25f);
            EXPECT_EQ(v.color, premultiplied(ramp, 0.5f));
            ImVec4 drawn = ui::straight_color(v.color);
            EXPECT_NEAR(drawn.x * 255, ramp.r, 2.5);
            EXPECT_NEAR(drawn.y * 255, ramp.g, 2.5);
            EXPECT_NEAR(drawn.z * 255, ramp.b, 2.5);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_FLOAT_EQ(min_x, left + 2);
}

} // namespace
} // namespace orvi
