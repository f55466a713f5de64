#pragma once
// The page arranger's rules: the changes its cells ask for, the whole-list buttons, and the
// layout values of the page list and the thumbnail grid.

#include "pdfview/pdf_viewer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvi {

// What an arranger cell asks for: −1 swap with the previous entry ("◀"), 1 with the next ("▶"),
// 2 rotate by 90° ("⟳"), 9 remove ("✕"). Any other value changes nothing.
using ArrangeOp = std::int32_t;
inline constexpr ArrangeOp arrange_move_back = -1;
inline constexpr ArrangeOp arrange_move_forward = 1;
inline constexpr ArrangeOp arrange_rotate = 2;
inline constexpr ArrangeOp arrange_remove = 9;

struct ArrangeRequest {
    std::size_t position = 0;
    ArrangeOp op = 0;
};

// Applies one operation at `position`; the list never loses its last entry.
void apply_arrange_op(std::vector<PageOrderEntry>& order, std::size_t position, ArrangeOp op);

// "Đảo ngược": the order reversed in place.
void reverse_page_order(std::vector<PageOrderEntry>& order);
// "Khôi phục": every page of the document in its own order, without added rotations.
void restore_page_order(PdfViewer& viewer);

inline constexpr float thumbnail_width = 170;
inline constexpr float grid_top_gap = 12;
inline constexpr float grid_row_left_gap = 12;
inline constexpr float grid_row_gap = 10;

// Thumbnail columns for an available width: max(1, floor((width − 20) / 184)).
std::size_t arranger_columns(float available_width);

inline constexpr float page_list_top_gap = 12;
inline constexpr float page_list_gap = 10;

// The page list's page width: clamp(available width − 40, 300, 860).
float page_list_width(float available_width);

// The thumbnail of a page (w × h points) turned by `rotation` degrees in a box: the page's
// unrotated size scaled so that the turned page fits the box.
struct ThumbnailSize {
    float width = 0, height = 0;
};
ThumbnailSize thumbnail_size(PageSize page, std::uint32_t rotation, float box_width, float box_height);

} // namespace orvi
