#pragma once
// The open PDF viewer window.

namespace orvi {

// Filled in by the PDF viewer.
struct PdfViewer {};

} // namespace orvi
