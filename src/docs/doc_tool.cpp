/*
 * Drives the document panel from one table indexed by tool id, which gives a tool's button text,
 * accepted kinds, form and label pattern. The inputs are counted by kind to choose the buttons; a
 * click then filters the inputs by the row's kinds and wraps them in jobs. A job holds its own
 * copies of the paths and calls run_tool_job when it is run, so planning does no conversion itself
 * and no state is kept between calls.
 */
#include "docs/doc_tool.h"

#include "base/fs_path.h"
#include "base/text.h"
#include "docs/tool_job.h"

#include <fmt/format.h>

#include <array>
#include <cassert>

namespace orvi {

namespace fs = std::filesystem;

namespace {

constexpr FileKind office_kinds[] = {FileKind::Word, FileKind::Excel, FileKind::PowerPoint};
constexpr FileKind word_kinds[] = {FileKind::Word};
constexpr FileKind excel_kinds[] = {FileKind::Excel};
constexpr FileKind pdf_kinds[] = {FileKind::Pdf};
constexpr FileKind image_kinds[] = {FileKind::Image};
constexpr FileKind heic_kinds[] = {FileKind::Heic};

// Holds views only: the texts are literals and the spans point at the constexpr arrays above, so a
// row owns nothing.
struct ToolRow {
    std::string_view text;
    std::span<const FileKind> kinds;
    ToolForm form;
    std::string_view label; // fmt pattern over the name (per file) or the count (batch)
};

// A tool's id is its position here. Moving a row or inserting one in the middle would change what
// the numbers in docs_tool_button_list mean; there, 12 is the HEIC row.
const std::array<ToolRow, tool_count> tool_table{{
    {"Sang PDF", office_kinds, ToolForm::PerFile, "{} → PDF"},
    {"Ảnh sang PDF", image_kinds, ToolForm::Batch, "{} ảnh → PDF"},
    {"Gộp PDF", pdf_kinds, ToolForm::Batch, "Gộp {} PDF"},
    {"Tách trang", pdf_kinds, ToolForm::PerFile, "Tách {}"},
    {"Nén PDF", pdf_kinds, ToolForm::PerFile, "Nén {}"},
    {"PDF sang ảnh", pdf_kinds, ToolForm::PerFile, "{} → ảnh"},
    {"Nén ảnh", image_kinds, ToolForm::Batch, "Nén {} ảnh"},
    {"Sang PNG", image_kinds, ToolForm::Batch, "{} ảnh → PNG"},
    {"Sang JPG", image_kinds, ToolForm::Batch, "{} ảnh → JPG"},
    {"Gộp Word", word_kinds, ToolForm::Batch, "Gộp {} file Word"},
    {"Gộp Excel", excel_kinds, ToolForm::Batch, "Gộp {} file Excel"},
    {"PDF sang Word", pdf_kinds, ToolForm::PerFile, "{} → Word"},
    {"HEIC sang JPG", heic_kinds, ToolForm::Batch, "{} ảnh HEIC → JPG"},
    {"Kiểm tra chữ ký số", pdf_kinds, ToolForm::PerFile, "Chữ ký số · {}"},
    {"Xem, tìm chữ", pdf_kinds, ToolForm::Viewer, ""},
    {"Tô vẽ, gõ chữ", pdf_kinds, ToolForm::Viewer, ""},
    {"Sắp xếp trang", pdf_kinds, ToolForm::Viewer, ""},
}};

const ToolRow& row_of(DocTool tool) {
    assert(tool < tool_count && "tool ids come from the panel's button list");
    return tool_table[tool];
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds A to Z only, so the bytes of non-ASCII UTF-8 text must match exactly and the
        // locale plays no part.
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

std::string_view tool_button_text(DocTool tool) { return row_of(tool).text; }
std::span<const FileKind> tool_accepted_kinds(DocTool tool) { return row_of(tool).kinds; }
ToolForm tool_form(DocTool tool) { return row_of(tool).form; }

std::vector<ToolButton> docs_tool_button_list(std::span<const fs::path> inputs) {
    // One slot for each FileKind value, 0 to 6 with Other included; a new kind needs a larger
    // array.
    std::array<std::size_t, 7> count{};
    for (const fs::path& input : inputs)
        ++count[static_cast<std::size_t>(file_kind_of(input))];
    auto n = [&](FileKind kind) { return count[static_cast<std::size_t>(kind)]; };

    std::vector<DocTool> tools;
    auto add = [&](std::initializer_list<DocTool> ids) { tools.insert(tools.end(), ids); };
    // The order of these checks is the order of the buttons. One PDF alone offers 14, 15, 16, 3,
    // 5, 11, 4, 13; two PDFs offer 2 in place of the three viewer tools.
    if (n(FileKind::Heic) >= 1)
        add({12});
    if (n(FileKind::Word) + n(FileKind::Excel) + n(FileKind::PowerPoint) >= 1)
        add({0});
    if (n(FileKind::Pdf) == 1)
        add({14, 15, 16});
    if (n(FileKind::Pdf) >= 2)
        add({2});
    if (n(FileKind::Pdf) >= 1)
        add({3, 5, 11, 4, 13});
    if (n(FileKind::Image) >= 1)
        add({1, 6, 7, 8});
    if (n(FileKind::Word) >= 2)
        add({9});
    if (n(FileKind::Excel) >= 2)
        add({10});

    std::vector<ToolButton> buttons;
    for (DocTool tool : tools)
        buttons.push_back({tool, tool_button_text(tool)});
    return buttons;
}

std::string docs_input_names(std::span<const fs::path> inputs) {
    std::string line;
    std::size_t shown = std::min<std::size_t>(inputs.size(), 4);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            line += ", ";
        line += file_display_name(path_to_utf8(inputs[i]));
    }
    // Six inputs show four names and then " +2"; an empty list gives an empty line.
    if (inputs.size() > 4)
        line += fmt::format(" +{}", inputs.size() - 4);
    return line;
}

std::vector<PlannedJob> plan_doc_jobs(DocTool tool, std::span<const fs::path> inputs) {
    const ToolRow& row = row_of(tool);
    std::vector<fs::path> collected = collect_job_inputs(inputs, row.kinds);
    std::vector<PlannedJob> jobs;
    switch (row.form) {
    case ToolForm::Viewer:
        break;
    case ToolForm::PerFile:
        for (fs::path& input : collected) {
            // The name has to be taken before the capture below moves the path away. A path
            // without a file name is labelled with an empty name.
            std::string name = input.has_filename() ? path_to_utf8(input.filename()) : std::string();
            // The pattern comes from the table and not from a literal, so fmt can check it only at
            // run time.
            jobs.push_back({fmt::format(fmt::runtime(row.label), name),
                            [tool, input = std::move(input)] { return run_tool_job(tool, {input}); }});
        }
        break;
    case ToolForm::Batch: {
        // The count is read before the vector is moved into the job. A batch tool plans its one
        // job even when no input was accepted; the label then says 0.
        std::string label = fmt::format(fmt::runtime(row.label), collected.size());
        // The lambda is mutable so that a run can move the paths out instead of copying them. The
        // job is therefore good for one run: a second would start from a moved-from vector.
        jobs.push_back({std::move(label), [tool, inputs = std::move(collected)]() mutable {
                            return run_tool_job(tool, std::move(inputs));
                        }});
        break;
    }
    }
    return jobs;
}

// The result points into the caller's inputs and is valid only as long as they are; it is null
// when no input matches.
const fs::path* first_pdf_input(std::span<const fs::path> inputs) {
    for (const fs::path& input : inputs) {
        std::string ext = path_to_utf8(input.extension());
        // extension() keeps its dot, so a size above 1 means that something follows it, and
        // substr(1) drops it.
        if (ext.size() > 1 && ascii_iequals(std::string_view(ext).substr(1), "pdf"))
            return &input;
    }
    return nullptr;
}

} // namespace orvi
