#pragma once
// The page list of the view and annotate modes: every page of `page_order`, one under another,
// centred, at the width the view allows.

#include "pdfview/pdf_viewer.h"

#include <cstdint>
#include <vector>

namespace orvi {

// Draws the pages inside the page area's scroll area; the pages near the view go to `new_visible`.
void page_list_view(PdfViewer& viewer, std::vector<std::uint32_t>& new_visible);

} // namespace orvi
