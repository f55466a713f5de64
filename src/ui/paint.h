#pragma once
// Colours and shapes shared by the island, the panels and the PDF viewer: the accent ramp,
// premultiplied colours, gradient polygons and the hexagon logo mark.

#include "ui/color.h"

#include <imgui.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace orvi {

// The painters' colour is the palette's: opaque or premultiplied; ui::straight_color_u32 hands it to
// ImGui.
using Rgba = ui::Color;

// The accent ramp (0,229,255) → (41,121,255) → (170,0,255) over t in [0, 1], opaque.
Rgba ramp_color(float t);

// (r, g, b, a) × o: each channel times o, plus 0.5, clamped to 0..255, truncated.
Rgba premultiplied(Rgba c, float o);

struct DesignPoint {
    float x, y;
};

// Six points of a hexagon of radius r around (50, 50), the first at the top, then clockwise.
std::array<DesignPoint, 6> hexagon_points(float r);

// A mesh of coloured, untextured triangles, added to a painter as one shape.
struct Mesh {
    struct Vertex {
        float x, y;
        Rgba color;
    };
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
};

// Appends one polygon: vertices at (x·s + ox, y·s + oy) coloured by ramp_color((x + y) / 200) × o,
// triangulated as a fan from its first point.
void paint_gradient_polygon(Mesh& mesh, std::span<const DesignPoint> points, float s, DesignPoint offset, float o);

// The logo's glyph: convex polygons inside the inner hexagon (design x and y in 18..82).
std::span<const std::vector<DesignPoint>> hex_mark_glyph();

// The whole logo mark, scaled to the shorter side of the rectangle and centred in it.
Mesh hex_mark_mesh(ImVec2 min, ImVec2 max, float o);
void paint_hex_mark(ImDrawList* painter, ImVec2 min, ImVec2 max, float o);

// Adds the mesh as one shape; its vertex colours are premultiplied.
void add_mesh(ImDrawList* painter, const Mesh& mesh);

} // namespace orvi
