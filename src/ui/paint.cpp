#include "ui/paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvi {

namespace {

std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

std::vector<std::vector<DesignPoint>> make_glyph() {
    // The letter O as a ring of twelve convex quads around the centre, radii 13 and 25.
    std::vector<std::vector<DesignPoint>> polygons;
    constexpr int segments = 12;
    constexpr float inner = 13, outer = 25;
    for (int i = 0; i < segments; ++i) {
        double a0 = 2 * std::numbers::pi * i / segments - std::numbers::pi / 2;
        double a1 = 2 * std::numbers::pi * (i + 1) / segments - std::numbers::pi / 2;
        auto at = [](double r, double a) {
            return DesignPoint{static_cast<float>(50 + r * std::cos(a)), static_cast<float>(50 + r * std::sin(a))};
        };
        polygons.push_back({at(outer, a0), at(outer, a1), at(inner, a1), at(inner, a0)});
    }
    return polygons;
}

} // namespace

Rgba ramp_color(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    struct Rgb {
        float r, g, b;
    };
    constexpr Rgb c0{0, 229, 255}, c1{41, 121, 255}, c2{170, 0, 255};
    Rgb from = c0, to = c1;
    float u = 2 * t;
    if (t >= 0.5f) {
        from = c1;
        to = c2;
        u = 2 * (t - 0.5f);
    }
    return Rgba{channel(from.r + (to.r - from.r) * u), channel(from.g + (to.g - from.g) * u),
                channel(from.b + (to.b - from.b) * u), 255};
}

Rgba premultiplied(Rgba c, float o) {
    auto mul = [o](std::uint8_t v) { return channel(static_cast<float>(v) * o + 0.5f); };
    return Rgba{mul(c.r), mul(c.g), mul(c.b), mul(c.a)};
}

std::array<DesignPoint, 6> hexagon_points(float r) {
    std::array<DesignPoint, 6> points{};
    for (int i = 0; i < 6; ++i) {
        double theta = (60.0 * i - 90.0) * std::numbers::pi / 180.0;
        points[i] = {static_cast<float>(50 + r * std::cos(theta)), static_cast<float>(50 + r * std::sin(theta))};
    }
    return points;
}

void paint_gradient_polygon(Mesh& mesh, std::span<const DesignPoint> points, float s, DesignPoint offset, float o) {
    auto first = static_cast<std::uint32_t>(mesh.vertices.size());
    for (const auto& p : points) {
        Rgba c = ramp_color((p.x + p.y) / 200.0f);
        Rgba shaded{channel(c.r * o + 0.5f), channel(c.g * o + 0.5f), channel(c.b * o + 0.5f), channel(255 * o + 0.5f)};
        mesh.vertices.push_back({p.x * s + offset.x, p.y * s + offset.y, shaded});
    }
    for (std::uint32_t i = 1; i + 1 < points.size(); ++i)
        mesh.indices.insert(mesh.indices.end(), {first, first + i, first + i + 1});
}

std::span<const std::vector<DesignPoint>> hex_mark_glyph() {
    static const std::vector<std::vector<DesignPoint>> glyph = make_glyph();
    return glyph;
}

Mesh hex_mark_mesh(ImVec2 min, ImVec2 max, float o) {
    float s = std::min(max.x - min.x, max.y - min.y) / 100.0f;
    DesignPoint offset{(min.x + max.x) / 2 - 50 * s, (min.y + max.y) / 2 - 50 * s};
    Mesh mesh;
    auto outer = hexagon_points(48);
    paint_gradient_polygon(mesh, outer, s, offset, o);
    auto inner = hexagon_points(42);
    Rgba dark = premultiplied(Rgba{8, 12, 26, 255}, o);
    auto first = static_cast<std::uint32_t>(mesh.vertices.size());
    for (const auto& p : inner)
        mesh.vertices.push_back({p.x * s + offset.x, p.y * s + offset.y, dark});
    for (std::uint32_t i = 1; i + 1 < inner.size(); ++i)
        mesh.indices.insert(mesh.indices.end(), {first, first + i, first + i + 1});
    for (const auto& polygon : hex_mark_glyph())
        paint_gradient_polygon(mesh, polygon, s, offset, o);
    return mesh;
}

void add_mesh(ImDrawList* painter, const Mesh& mesh) {
    if (mesh.indices.empty())
        return;
    // ImGui 1.86 uses 16-bit draw indices: one reservation must stay below 65,536 vertices.
    IM_ASSERT(mesh.vertices.size() < 65536 && "a single mesh must fit 16-bit draw indices");
    painter->PrimReserve(static_cast<int>(mesh.indices.size()), static_cast<int>(mesh.vertices.size()));
    ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    ImDrawIdx base = static_cast<ImDrawIdx>(painter->_VtxCurrentIdx);
    for (const auto& v : mesh.vertices)
        painter->PrimWriteVtx(ImVec2(v.x, v.y), uv, ui::straight_color_u32(v.color));
    for (auto i : mesh.indices)
        painter->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

void paint_hex_mark(ImDrawList* painter, ImVec2 min, ImVec2 max, float o) { add_mesh(painter, hex_mark_mesh(min, max, o)); }

} // namespace orvi
