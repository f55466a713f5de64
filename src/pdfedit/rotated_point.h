#pragma once
// From page-normalised coordinates of a displayed page to the page's PDF user space.

namespace orvi {

// A page box in PDF user space (y upwards), x0 ≤ x1 and y0 ≤ y1.
struct PdfBox {
    float x0 = 0, y0 = 0, x1 = 595, y1 = 842;
    bool operator==(const PdfBox&) const = default;
};

struct PdfPoint {
    float x = 0, y = 0;
    bool operator==(const PdfPoint&) const = default;
};

// The PDF point shown at (u, v) of the page displayed with `rotation` (0, 90, 180 or 270; any
// other value counts as 0): the inverse of the display rotation, so the displayed top-left corner
// is (x0, y1) at 0, (x0, y0) at 90, (x1, y0) at 180 and (x1, y1) at 270.
PdfPoint map_rotated_point(const PdfBox& box, int rotation, float u, float v);

} // namespace orvi
