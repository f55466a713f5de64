#pragma once
// The save row at the right end of the viewer's toolbar: the save button, the button that reveals
// the saved copy, and the status text.

#include "pdfview/pdf_viewer.h"
#include "ui/layout.h"

namespace orvi {

// Draws the row's items from the toolbar row's right end leftwards (`row.item_right`).
void save_row(PdfViewer& viewer, ui::Row& row);

} // namespace orvi
