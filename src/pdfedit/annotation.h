#pragma once
// One mark of the annotator, in coordinates of the page as the viewer shows it: x from 0 at the
// left edge to 1 at the right edge, y from 0 at the top edge to 1 at the bottom edge (the page's
// own /Rotate included, the arranger's added rotation not).

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace orvi {

// Red, green, blue.
using MarkColor = std::array<std::uint8_t, 3>;

// The five swatches of the annotator, by `color_index`.
inline constexpr std::array<MarkColor, 5> annotation_colors{{
    {0xDC, 0x1E, 0x28},
    {0x14, 0x3C, 0xC8},
    {0x14, 0x8C, 0x3C},
    {0xFF, 0xD2, 0x00},
    {0x14, 0x14, 0x14},
}};

// A point of a page in page-normalised coordinates.
struct PagePoint {
    float x = 0, y = 0;
    bool operator==(const PagePoint&) const = default;
};

struct Annotation {
    // A free-hand stroke; `width` in PDF points.
    struct Pen {
        std::vector<PagePoint> points;
        float width = 0;
        MarkColor color{};
        bool operator==(const Pen&) const = default;
    };
    // A filled rectangle between two opposite corners, in either order.
    struct Highlight {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        MarkColor color{};
        bool operator==(const Highlight&) const = default;
    };
    // Typed text (may hold line breaks); (x, y) is the top-left corner of the first line, `size`
    // the font size in PDF points.
    struct TypedText {
        std::string text;
        float x = 0, y = 0;
        float size = 0;
        MarkColor color{};
        bool operator==(const TypedText&) const = default;
    };

    std::variant<Pen, Highlight, TypedText> mark;
    bool operator==(const Annotation&) const = default;
};

} // namespace orvi
