/*
 * Checks the colour and geometry helpers behind the gradient hexagon mark. A ramp position gives a
 * colour, the colour is premultiplied by an opacity, and polygons become triangle fans whose
 * vertices carry the result. The tests take these steps separately first and then through the
 * finished meshes.
 */
#include "ui/paint.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

TEST(Paint, RampEndsMiddleAndClamp) {
    EXPECT_EQ(ramp_color(0), (Rgba{0, 229, 255, 255}));
    // The ramp has a stop of its own in the middle; a straight blend of the two ends would give a
    // red of 85 here, not 41.
    EXPECT_EQ(ramp_color(0.5f), (Rgba{41, 121, 255, 255}));
    EXPECT_EQ(ramp_color(1), (Rgba{170, 0, 255, 255}));
    EXPECT_EQ(ramp_color(-1), ramp_color(0));
    EXPECT_EQ(ramp_color(2), ramp_color(1));
    // Channels are truncated, not rounded: at t = 0.25, r = 20.5 → 20, g = 175 → 175.
    EXPECT_EQ(ramp_color(0.25f), (Rgba{20, 175, 255, 255}));
}

TEST(Paint, PremultipliedRoundsHalfUpAndClamps) {
    // 45 * 71 / 255 = 12.53 gives 13, and 160 * 71 / 255 = 44.55 gives 45; truncation would lose
    // one in both.
    EXPECT_EQ(premultiplied(Rgba{45, 160, 255, 255}, 71 / 255.0f), (Rgba{13, 45, 71, 71}));
    EXPECT_EQ(premultiplied(Rgba{255, 255, 255, 255}, 14 / 255.0f), (Rgba{14, 14, 14, 14}));
    EXPECT_EQ(premultiplied(Rgba{10, 20, 30, 255}, 0), (Rgba{0, 0, 0, 0}));
    // An opacity of 2 would make 400 and 510, which must stop at 255 rather than wrap round in a
    // byte.
    EXPECT_EQ(premultiplied(Rgba{200, 200, 200, 255}, 2), (Rgba{255, 255, 255, 255}));
}

TEST(Paint, HexagonStartsAtTopAndGoesClockwise) {
    // With radius 48 around (50, 50) the top corner is at y = 2 and the opposite one, three steps
    // on, at y = 98.
    auto p = hexagon_points(48);
    EXPECT_NEAR(p[0].x, 50, 1e-4);
    EXPECT_NEAR(p[0].y, 2, 1e-4);
    EXPECT_GT(p[1].x, 50); // clockwise on screen: the next point is to the right
    EXPECT_NEAR(p[3].y, 98, 1e-4);
}

TEST(Paint, HexMarkFitsShorterSideAndGlyphStaysInside) {
    Mesh mesh = hex_mark_mesh(ImVec2(0, 0), ImVec2(200, 100), 1);
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
    for (const auto& v : mesh.vertices) {
        min_x = std::min(min_x, v.x);
        max_x = std::max(max_x, v.x);
        min_y = std::min(min_y, v.y);
        max_y = std::max(max_y, v.y);
    }
    // Scale 1 (the shorter side is 100), centred on x = 100.
    EXPECT_NEAR((min_x + max_x) / 2, 100, 1e-3);
    // The bounds cover the glyph's vertices too, so nothing sticks out above or below the hexagon.
    EXPECT_NEAR(min_y, 2, 1e-3);
    EXPECT_NEAR(max_y, 98, 1e-3);
    for (const auto& polygon : hex_mark_glyph())
        for (const auto& p : polygon) {
            EXPECT_GE(p.x, 18);
            EXPECT_LE(p.x, 82);
            EXPECT_GE(p.y, 18);
            EXPECT_LE(p.y, 82);
        }
    // Fans: n − 2 triangles per polygon.
    std::size_t triangles = 4 + 4;
    for (const auto& polygon : hex_mark_glyph())
        triangles += polygon.size() - 2;
    // Each 4 above is the fan of a six-cornered outline, 6 - 2 triangles, and a triangle takes
    // three indices.
    EXPECT_EQ(mesh.indices.size(), triangles * 3);
}

TEST(Paint, GradientPolygonOfTwoPointsAddsVerticesOnly) {
    Mesh mesh;
    DesignPoint two[] = {{0, 0}, {10, 10}};
    paint_gradient_polygon(mesh, two, 1, {0, 0}, 0.5f);
    EXPECT_EQ(mesh.vertices.size(), 2u);
    EXPECT_TRUE(mesh.indices.empty());
    // The ramp's first colour at half opacity: 229 / 2 = 114.5 rounds to 115 and 255 / 2 = 127.5
    // to 128.
    EXPECT_EQ(mesh.vertices[0].color, (Rgba{0, 115, 128, 128}));
}

} // namespace
} // namespace orvi
