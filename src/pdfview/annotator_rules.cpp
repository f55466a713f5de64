/*
 * Holds the rules for making marks: where a pointer falls on the page, which points and highlights
 * are worth keeping, and how typed text is trimmed. Finished marks enter the viewer through
 * add_annotation.
 */
#include "pdfview/annotator_rules.h"

#include "base/utf8.h"

#include <algorithm>
#include <cmath>

namespace orvi {

PagePoint page_point(float x, float y, float min_x, float min_y, float max_x, float max_y) {
    auto normalised = [](float at, float lo, float hi) {
        float span = hi - lo;
        // 150 between 100 and 300 gives 0.25; positions outside land on the nearest edge, and an
        // empty span gives 0 instead of a division by zero.
        return span > 0 ? std::clamp((at - lo) / span, 0.0f, 1.0f) : 0.0f;
    };
    return {normalised(x, min_x, max_x), normalised(y, min_y, max_y)};
}

bool stroke_keeps(const std::vector<PagePoint>& points, PagePoint point) {
    if (points.empty())
        return true;
    const PagePoint& last = points.back();
    // The distance is the sum of both axes: steps of 0.003 and 0.004 count as 0.007.
    return std::fabs(point.x - last.x) + std::fabs(point.y - last.y) > pen_point_spacing;
}

bool highlight_kept(PagePoint start, PagePoint end) {
    return std::fabs(start.x - end.x) > highlight_min_across && std::fabs(start.y - end.y) > highlight_min_down;
}

std::string placed_text(std::string_view typed) {
    std::u32string scalars = decode_utf8(typed);
    while (!scalars.empty() && is_white_space(scalars.back()))
        scalars.pop_back();
    return encode_utf8(scalars);
}

float text_box_font_size(float size, float zoom) {
    return std::clamp(size * zoom, text_box_font_min, text_box_font_max);
}

void add_annotation(PdfViewer& viewer, std::uint32_t page, Annotation mark) {
    // Indexing creates the page's list on its first mark; the two pushes belong together, as undo
    // pairs them.
    viewer.annotations[page].push_back(std::move(mark));
    viewer.undo_pages.push_back(page);
}

MarkColor current_mark_color(const PdfViewer& viewer) {
    return viewer.color_index < annotation_colors.size() ? annotation_colors[viewer.color_index]
                                                         : annotation_colors[0];
}

} // namespace orvi
