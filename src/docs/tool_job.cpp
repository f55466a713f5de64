#include "docs/tool_job.h"

#include "docs/heic_to_jpg.h"
#include "docs/image_convert.h"
#include "docs/images_to_pdf.h"
#include "docs/office_jobs.h"
#include "docs/pdf_jobs.h"
#include "docs/pdf_to_png.h"
#include "docs/signature_job.h"
#include "docs/word_document.h"

#include <cassert>
#include <string>
#include <utility>

namespace orvi {

namespace fs = std::filesystem;

namespace {

// Every per-file and batch tool of the tool table has its job below; a tool of another form never
// reaches them (plan_doc_jobs goes by the table). Should the two ever disagree, the job fails with
// the tool's name instead of calling an empty function.
JobOutcome unplanned_tool(DocTool tool) {
    assert(false && "every per-file and batch tool has a job");
    return std::unexpected(std::string(tool_button_text(tool)));
}

JobOutcome per_file_job(DocTool tool, const fs::path& input) {
    switch (tool) {
    case 0:
        return job_office_to_pdf(input);
    case 3:
        return job_split_pages(input);
    case 4:
        return job_compress_pdf(input);
    case 5:
        return job_pdf_to_png(input);
    case 11:
        return job_pdf_to_word(input);
    case 13:
        return job_check_signatures(input);
    default:
        return unplanned_tool(tool);
    }
}

JobOutcome batch_job(DocTool tool, std::vector<fs::path> inputs) {
    if (tool == 2)
        return job_merge_pdf(inputs);
    if (tool == 1)
        return job_images_to_pdf(inputs);
    if (tool == 6 || tool == 7 || tool == 8)
        return job_convert_images(std::move(inputs), tool);
    if (tool == 12)
        return job_heic_to_jpg(inputs);
    if (tool == 9)
        return job_merge_word(inputs);
    if (tool == 10)
        return job_merge_excel(inputs);
    return unplanned_tool(tool);
}

} // namespace

JobOutcome run_tool_job(DocTool tool, std::vector<fs::path> inputs) {
    if (tool_form(tool) != ToolForm::PerFile)
        return batch_job(tool, std::move(inputs));
    assert(inputs.size() == 1 && "a per-file job is planned for one input");
    if (inputs.empty())
        return unplanned_tool(tool);
    return per_file_job(tool, inputs.front());
}

void prepare_tool_jobs() {}

} // namespace orvi
