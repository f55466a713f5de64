#pragma once
// Saving the viewer's marks and page order as a new copy of the PDF.

#include "pdfedit/edited_pdf.h"
#include "pdfview/pdf_viewer.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <vector>

namespace orvi {

// Something to save: a page with marks, or an order that is not the document's pages 1…n
// unturned (n = page_count; another length, another page or an added rotation all count).
bool has_edits(std::size_t page_count, std::span<const PageOrderEntry> page_order, const PageAnnotations& annotations);

// The save thread's body: writes the copy beside the source and sends one Saved (a failed send,
// when the viewer has gone, is ignored; the copy is written all the same).
void save_edits_worker(Sender<ViewerMsg> messages, std::filesystem::path source,
                       std::vector<PageOrderEntry> page_order, PageAnnotations annotations);

// Starts a save of the viewer's current marks and order unless one runs: sets `saving` and
// "Đang lưu…". A thread that cannot be started ends the save with its error at once.
void start_save(PdfViewer& viewer);

} // namespace orvi
