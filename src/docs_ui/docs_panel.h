#pragma once
// The "Công cụ" tab's document panel and its job rows.

#include "base/repaint.h"
#include "base/shared.h"
#include "docs/doc_job.h"
#include "docs/doc_tool.h"
#include "pdfview/pdf_viewer.h"
#include "ui/paint.h"

#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace orvi {

// The heading, the hint or the input names, and the tool buttons; a click starts the tool.
void docs_panel(const RepaintHandle& ctx, std::vector<std::filesystem::path>& doc_inputs,
                const Shared<DocJobList>& doc_jobs, std::unique_ptr<PdfViewer>& pdf);

// "Tài liệu", the accepted formats and, with inputs, "Bỏ chọn" at the right end.
void docs_heading(std::vector<std::filesystem::path>& doc_inputs);

// The buttons in a wrapping row; a click starts its tool.
void docs_tool_buttons(std::span<const ToolButton> buttons, const RepaintHandle& ctx,
                       std::vector<std::filesystem::path>& doc_inputs, const Shared<DocJobList>& doc_jobs,
                       std::unique_ptr<PdfViewer>& pdf);

// The fill of button i of n: the accent ramp at i / max(n, 1), 75 % opaque (premultiplied).
Rgba tool_button_fill(std::size_t i, std::size_t n);

// "Bỏ chọn": a click empties the list. True when it was clicked.
bool deselect_button(std::vector<std::filesystem::path>& paths);

// What a click on a tool does: the tool's jobs started (or the viewer for tools 14 to 16),
// then the inputs emptied.
void docs_tool_clicked(DocTool tool, const RepaintHandle& ctx, std::vector<std::filesystem::path>& doc_inputs,
                       const Shared<DocJobList>& doc_jobs, std::unique_ptr<PdfViewer>& pdf);

// One job row (drawn inside the job-row frame by the tab).
void job_list(const DocJob& job);
void job_row(const DocJob& job);
void job_message(const DocJob& job);
void reveal_output_button(const std::filesystem::path& output);

} // namespace orvi
