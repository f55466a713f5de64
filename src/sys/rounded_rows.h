#pragma once
// A rounded rectangle as the pixel rows a window shape is made of.

#include <vector>

namespace orvi::sys {

// One row's run of pixels: x from `left` to `right` (exclusive) on row y.
struct RowRun {
    int y = 0, left = 0, right = 0;
    bool operator==(const RowRun&) const = default;
};

// The rows of the rectangle (left, top) – (right, bottom) whose four corners are rounded by
// `radius` pixels: a pixel belongs to the shape when its centre lies inside the outline. Rows
// outside the corners are whole. Empty for an empty rectangle; the radius is capped at half the
// shorter side.
std::vector<RowRun> rounded_rect_rows(int left, int top, int right, int bottom, int radius);

} // namespace orvi::sys
