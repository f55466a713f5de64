#include "ui/icons.h"

#include "ui/paint.h"

#include <algorithm>
#include <array>

namespace orvi {

namespace {

struct Premul {
    float r = 0, g = 0, b = 0, a = 0;
};

float edge(float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

} // namespace

std::vector<std::uint8_t> rasterize_hex_mark(int size) {
    Mesh mesh = hex_mark_mesh(ImVec2(0, 0), ImVec2(static_cast<float>(size), static_cast<float>(size)), 1.0f);
    constexpr int grid = 4;
    std::vector<Premul> samples(static_cast<std::size_t>(size) * size * grid * grid);
    auto sample = [&](int sx, int sy) -> Premul& {
        return samples[static_cast<std::size_t>(sy) * size * grid + sx];
    };
    // Triangles in mesh order, each painted over the ones before it.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const auto& a = mesh.vertices[mesh.indices[i]];
        const auto& b = mesh.vertices[mesh.indices[i + 1]];
        const auto& c = mesh.vertices[mesh.indices[i + 2]];
        float area = edge(a.x, a.y, b.x, b.y, c.x, c.y);
        if (area == 0)
            continue;
        int min_x = std::max(0, static_cast<int>(std::min({a.x, b.x, c.x}) * grid));
        int max_x = std::min(size * grid - 1, static_cast<int>(std::max({a.x, b.x, c.x}) * grid) + 1);
        int min_y = std::max(0, static_cast<int>(std::min({a.y, b.y, c.y}) * grid));
        int max_y = std::min(size * grid - 1, static_cast<int>(std::max({a.y, b.y, c.y}) * grid) + 1);
        for (int sy = min_y; sy <= max_y; ++sy) {
            for (int sx = min_x; sx <= max_x; ++sx) {
                float px = (sx + 0.5f) / grid, py = (sy + 0.5f) / grid;
                float w0 = edge(b.x, b.y, c.x, c.y, px, py) / area;
                float w1 = edge(c.x, c.y, a.x, a.y, px, py) / area;
                float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0)
                    continue;
                Premul src{(w0 * a.color.r + w1 * b.color.r + w2 * c.color.r) / 255,
                           (w0 * a.color.g + w1 * b.color.g + w2 * c.color.g) / 255,
                           (w0 * a.color.b + w1 * b.color.b + w2 * c.color.b) / 255,
                           (w0 * a.color.a + w1 * b.color.a + w2 * c.color.a) / 255};
                Premul& dst = sample(sx, sy);
                dst = {src.r + dst.r * (1 - src.a), src.g + dst.g * (1 - src.a), src.b + dst.b * (1 - src.a),
                       src.a + dst.a * (1 - src.a)};
            }
        }
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Premul sum;
            for (int j = 0; j < grid; ++j)
                for (int i = 0; i < grid; ++i) {
                    const Premul& s = sample(x * grid + i, y * grid + j);
                    sum = {sum.r + s.r, sum.g + s.g, sum.b + s.b, sum.a + s.a};
                }
            float n = grid * grid;
            float alpha = sum.a / n;
            auto* out = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            auto straight = [&](float v) {
                return static_cast<std::uint8_t>(
                    std::clamp(alpha > 0 ? v / n / alpha * 255 + 0.5f : 0.0f, 0.0f, 255.0f));
            };
            out[0] = straight(sum.r);
            out[1] = straight(sum.g);
            out[2] = straight(sum.b);
            out[3] = static_cast<std::uint8_t>(std::clamp(alpha * 255 + 0.5f, 0.0f, 255.0f));
        }
    }
    return rgba;
}

std::span<const std::uint8_t> island_icon_rgba() {
    static const std::vector<std::uint8_t> icon = rasterize_hex_mark(64);
    return icon;
}

std::span<const std::uint8_t> small_icon_rgba() {
    static const std::vector<std::uint8_t> icon = rasterize_hex_mark(32);
    return icon;
}

} // namespace orvi
