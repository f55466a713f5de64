#pragma once
// One page of the page list as drawn on screen: the page image or its placeholder, then the
// annotator's marks over it and, in annotate mode, the annotator's tools on it.

#include "pdfview/pdf_viewer.h"

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvi {

// Where one page is on screen.
struct PageCanvas {
    ImVec2 min, max;         // the page rectangle R, screen points
    float zoom = 1;          // screen points per PDF point
    std::uint32_t page = 0;  // 1-based page number
    std::uint32_t index = 0; // 0-based page index
};

// Draws one page of the list (W × H points) and handles its input; adds its index to
// `new_visible` when it is within one page height of the view. The label "{} / {}" with the
// page's position in `page_order` goes below it.
void annotated_page(PdfViewer& viewer, float width, float height, std::uint32_t page, std::size_t position,
                    float page_width_points, std::vector<std::uint32_t>& new_visible);

// The marks of the page, the stroke and the highlighter drag in progress, painted into `painter`
// (clipped to the page).
void paint_page_marks(PdfViewer& viewer, ImDrawList* painter, const PageCanvas& canvas);

// The annotator's tools on the page (only in annotate mode): pointer shapes, pen, highlighter and
// the typed-text box. The page rectangle is the last item submitted.
void page_tools_input(PdfViewer& viewer, const PageCanvas& canvas);

} // namespace orvi
