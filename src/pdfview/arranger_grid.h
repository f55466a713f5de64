#pragma once
// The page arranger's grid: a thumbnail of every entry of `page_order` with its position, its page
// number and four buttons that move, rotate or remove it.

#include "pdfview/arrange.h"
#include "pdfview/pdf_viewer.h"

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvi {

// Draws the grid; the thumbnails in view go to `new_visible`. The operation a click asked for
// (the last one when several were clicked), applied by the caller after the grid.
std::optional<ArrangeRequest> arranger_grid(PdfViewer& viewer, std::vector<std::uint32_t>& new_visible);

// The corners of a w × h rectangle centred on `centre`, turned `degrees` clockwise on screen,
// in the order top-left, top-right, bottom-right, bottom-left of the unturned rectangle.
std::array<ImVec2, 4> turned_corners(ImVec2 centre, float width, float height, std::uint32_t degrees);

} // namespace orvi
