#pragma once
// The annotator's rules, apart from drawing: where the pointer is on a page, which stroke points
// and highlighter drags count, what placed text keeps, and how a new mark is recorded.

#include "pdfview/pdf_viewer.h"

#include <string>
#include <string_view>

namespace orvi {

// Pen points closer than this (|Δx| + |Δy|, page-normalised) to the last kept one are dropped.
inline constexpr float pen_point_spacing = 0.002f;
// A highlighter drag must span more than this across and down to make a mark.
inline constexpr float highlight_min_across = 0.005f;
inline constexpr float highlight_min_down = 0.003f;
inline constexpr float text_line_step = 1.25f;
inline constexpr float text_box_width = 260;
inline constexpr float text_box_font_min = 11, text_box_font_max = 40;

// The pointer at (x, y) on screen as page-normalised coordinates of the page shown in
// [min, max], clamped to the page.
PagePoint page_point(float x, float y, float min_x, float min_y, float max_x, float max_y);

// Whether the stroke keeps `point`: always its first point, later ones only beyond the spacing.
bool stroke_keeps(const std::vector<PagePoint>& points, PagePoint point);

// Whether a highlighter drag from `start` to `end` is big enough to become a mark.
bool highlight_kept(PagePoint start, PagePoint end);

// Placed text: the typed text without trailing white space (leading white space stays).
std::string placed_text(std::string_view typed);

// The text box's font size for typed text of `size` points at `zoom`.
float text_box_font_size(float size, float zoom);

// Appends the mark to the page's list and remembers the page for "Hoàn tác".
void add_annotation(PdfViewer& viewer, std::uint32_t page, Annotation mark);

// The colour of `color_index` (the first swatch when out of range).
MarkColor current_mark_color(const PdfViewer& viewer);

} // namespace orvi
