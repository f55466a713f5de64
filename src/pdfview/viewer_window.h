#pragma once
// Everything inside the viewer window: the toolbar across the top, the panel of search hits on the
// left in view mode, and the page area with the page list or the arranger's grid.

#include "pdfview/pdf_viewer.h"
#include "ui/frame.h"

#include <string_view>

namespace orvi {

// One frame of the window's content, drawn in the window's own ImGui context. The first frame
// asks for focus; a close request of the window clears `window_open`.
void pdf_viewer_window(PdfViewer& viewer, ui::Frame& frame);

// The toolbar row: logo, mode tabs, the mode's controls, and the save row at the right end.
void viewer_toolbar(PdfViewer& viewer);
// The page area: the status alone until pages are known, else the page list or the grid.
void viewer_body(PdfViewer& viewer);
// The status centred in the page area.
void status_label(std::string_view text);

// Changes the mode as the tabs do: an open text box closes without placing its text.
void set_viewer_mode(PdfViewer& viewer, ViewerMode mode);

// The toolbar's height: its row (at least 20 points) and margins of 8 above and below.
float viewer_toolbar_height();

} // namespace orvi
