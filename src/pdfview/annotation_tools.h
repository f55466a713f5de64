#pragma once
// The annotate mode's part of the toolbar: the three tools, the five swatches, the pen width or
// text size field, and "Hoàn tác".

#include "pdfview/pdf_viewer.h"
#include "ui/layout.h"

namespace orvi {

void annotation_tools_row(PdfViewer& viewer, ui::Row& row);

// "Hoàn tác": removes the most recently added mark (the last page of `undo_pages` names its page).
void undo_last_annotation(PdfViewer& viewer);

inline constexpr float pen_width_min = 0.5f, pen_width_max = 12.0f;
inline constexpr float text_size_min = 6.0f, text_size_max = 72.0f;

} // namespace orvi
