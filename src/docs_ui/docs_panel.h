#pragma once
// The "Công cụ" tab's document panel and its job rows.

#include "base/shared.h"
#include "docs/doc_job.h"
#include "pdfview/pdf_viewer.h"
#include "ui/repaint.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace orvi {

// The heading, the hint or the input names, and the tool buttons; a click starts the tool.
void docs_panel(const ui::RepaintHandle& ctx, std::vector<std::filesystem::path>& doc_inputs,
                const Shared<DocJobList>& doc_jobs, std::unique_ptr<PdfViewer>& pdf);
// One job row (drawn inside the job-row frame by the tab).
void job_list(const DocJob& job);

} // namespace orvi
