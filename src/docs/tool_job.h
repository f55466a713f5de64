#pragma once
// The work of a per-file or batch tool: the one call through which every planned job reaches the
// document libraries (qpdf, poppler, libvips, LibreOffice). The island program reaches it through
// its separately loaded document part, so that those libraries are not loaded before its window.

#include "docs/doc_tool.h"
#include "docs/job_outcome.h"

#include <filesystem>
#include <vector>

namespace orvi {

// Runs `tool` over `inputs`: one input for a per-file tool, all accepted inputs for a batch tool.
JobOutcome run_tool_job(DocTool tool, std::vector<std::filesystem::path> inputs);

// Readies what run_tool_job and the viewer's threads need, without waiting: the island program
// starts loading its document part on a thread of its own (once), so that the first job or the
// first page of the viewer does not wait for it. Where the libraries are linked in, it does nothing.
void prepare_tool_jobs();

} // namespace orvi
