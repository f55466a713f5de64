#pragma once
// The tools of the document panel: which buttons the inputs offer, how each tool is labelled
// and which jobs a click makes.

#include "docs/file_kind.h"
#include "docs/job_outcome.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

// The tool id a panel button carries, 0 to 16.
using DocTool = std::uint8_t;

enum class ToolForm : std::uint8_t {
    PerFile, // one job per accepted input
    Batch,   // one job over all accepted inputs
    Viewer,  // opens the PDF viewer, no job
};

struct ToolButton {
    DocTool tool;
    std::string_view text;
    bool operator==(const ToolButton&) const = default;
};

inline constexpr DocTool tool_count = 17;

std::string_view tool_button_text(DocTool tool);
std::span<const FileKind> tool_accepted_kinds(DocTool tool);
ToolForm tool_form(DocTool tool);

// The buttons the inputs offer, in the panel's order.
std::vector<ToolButton> docs_tool_button_list(std::span<const std::filesystem::path> inputs);

// The input line: the first four display names joined by ", ", then " +{n}" for the others.
std::string docs_input_names(std::span<const std::filesystem::path> inputs);

// A job that a click makes: its row label and the boxed job.
struct PlannedJob {
    std::string label;
    DocJobFn job;
};

// The jobs a click on a per-file or batch tool makes over the inputs, in input order.
std::vector<PlannedJob> plan_doc_jobs(DocTool tool, std::span<const std::filesystem::path> inputs);

// The first input whose extension is "pdf" in any ASCII case (what a viewer button opens).
const std::filesystem::path* first_pdf_input(std::span<const std::filesystem::path> inputs);

} // namespace orvi
