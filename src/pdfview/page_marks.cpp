#include "pdfview/page_canvas.h"

namespace orvi {

// The annotator paints its marks here; the viewer alone shows the pages without them.
void paint_page_marks(PdfViewer&, ImDrawList*, const PageCanvas&) {}

// The annotator's pointer input on a page; the viewer alone has none.
void page_tools_input(PdfViewer&, const PageCanvas&) {}

} // namespace orvi
