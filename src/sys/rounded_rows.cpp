#include "sys/rounded_rows.h"

#include <algorithm>
#include <cmath>

namespace orvi::sys {

std::vector<RowRun> rounded_rect_rows(int left, int top, int right, int bottom, int radius) {
    std::vector<RowRun> rows;
    if (right <= left || bottom <= top)
        return rows;
    double r = std::clamp(radius, 0, std::min(right - left, bottom - top) / 2);
    rows.reserve(static_cast<std::size_t>(bottom - top));
    for (int y = top; y < bottom; ++y) {
        // Distance of the row's centre into the corner band, from the top or the bottom edge.
        double centre = y + 0.5;
        double dy = std::max({0.0, top + r - centre, centre - (bottom - r)});
        int inset = 0;
        if (dy > 0) {
            double half_chord = std::sqrt(std::max(0.0, r * r - dy * dy));
            // Pixel x belongs when its centre x + 0.5 is at least left + r − half_chord.
            inset = static_cast<int>(std::ceil(r - half_chord - 0.5));
        }
        if (left + inset < right - inset)
            rows.push_back({y, left + inset, right - inset});
    }
    return rows;
}

} // namespace orvi::sys
