/*
 * Turns a position on the displayed page, measured from its top left, into y-up page coordinates,
 * swapping and flipping axes per quarter turn.
 */
#include "pdfedit/rotated_point.h"

namespace orvi {

PdfPoint map_rotated_point(const PdfBox& box, int rotation, float u, float v) {
    const float w = box.x1 - box.x0;
    const float h = box.y1 - box.y0;
    switch (rotation) {
    case 90:
        return {box.x0 + v * w, box.y0 + u * h};
    case 180:
        return {box.x1 - u * w, box.y0 + v * h};
    case 270:
        return {box.x1 - v * w, box.y1 - u * h};
    default:
        return {box.x0 + u * w, box.y1 - v * h};
    }
}

} // namespace orvi
