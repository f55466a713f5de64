#pragma once
// The panel of search hits at the left of the view mode.

#include "pdfview/pdf_viewer.h"

#include <span>
#include <string>

namespace orvi {

inline constexpr float search_panel_width = 260;

// The count line, the note for a document without text, and one button per hit; a click sets
// `scroll_to` to the hit's page.
void search_results_panel(PdfViewer& viewer);
void search_results_view(PdfViewer& viewer);

// Whether the panel shows at all: view mode with a query or hits.
bool search_panel_shown(const PdfViewer& viewer);

// True when no page holds a character other than white space (also with no pages).
bool no_text_layer(std::span<const std::string> texts);

} // namespace orvi
