#pragma once
// The island's document part: the calls through which the program reaches the document libraries
// (qpdf, poppler, libvips with libheif and libexif). The Linux program keeps them in a shared
// object of its own, loaded by the first job or viewer thread that needs it, so that the dynamic
// loader does not map those libraries before the window shows. Tests, benchmarks and the Windows
// build link the same functions directly.
//
// Both sides are built from one tree by one compiler, so the table passes C++ types as they are.

#include "base/channel.h"
#include "base/repaint.h"
#include "docs/doc_tool.h"
#include "docs/job_outcome.h"
#include "pdfedit/edited_pdf.h"
#include "pdfedit/page_order.h"
#include "pdfview/pdf_viewer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace orvi {

struct DocumentPart {
    JobOutcome (*run_tool_job)(DocTool tool, std::vector<std::filesystem::path> inputs);
    void (*render_pages)(Receiver<std::uint32_t> requests, Sender<ViewerMsg> messages,
                         std::filesystem::path path, RepaintHandle ctx,
                         std::function<void()> first_page_done);
    void (*extract_page_texts)(Sender<ViewerMsg> messages, std::filesystem::path path, RepaintHandle ctx);
    void (*save_edits_worker)(Sender<ViewerMsg> messages, std::filesystem::path source,
                              std::vector<PageOrderEntry> page_order, PageAnnotations annotations);
};

// The shared object's file name, and its one entry: extern "C" const DocumentPart* orvi_document_part().
inline constexpr const char* document_part_file = "orvi-documents.so";
inline constexpr const char* document_part_entry = "orvi_document_part";

} // namespace orvi
