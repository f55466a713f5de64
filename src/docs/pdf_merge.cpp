#include "app/text.h"
#include "docs/output_path.h"
#include "docs/pdf_document.h"
#include "docs/pdf_jobs.h"
#include "docs/pdf_write.h"

#include <fmt/format.h>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <memory>

namespace orvi {

namespace fs = std::filesystem;

JobOutcome job_merge_pdf(const std::vector<fs::path>& inputs) {
    if (inputs.empty())
        return std::unexpected(std::string("không có file"));

    // Every source stays loaded until the merged file is written: the pages' stream data is
    // copied from them during the write.
    std::vector<std::unique_ptr<QPDF>> sources;
    QPDF merged;
    merged.emptyPDF();
    merged.setSuppressWarnings(true);
    QPDFPageDocumentHelper merged_pages(merged);
    std::size_t page_total = 0;
    try {
        for (const fs::path& input : inputs) {
            auto source = open_pdf_document(input);
            if (!source)
                return std::unexpected(source.error());
            QPDFPageDocumentHelper pages(**source);
            // Attributes a page inherits from its page-tree nodes would be lost with the old
            // tree, so each page gets its own /Resources, /MediaBox, /CropBox and /Rotate first.
            pages.pushInheritedAttributesToPage();
            // Only pages are copied: the old catalogs, page trees, outlines and document
            // information stay behind.
            for (QPDFPageObjectHelper& page : pages.getAllPages()) {
                merged_pages.addPage(page, false);
                ++page_total;
            }
            sources.push_back(std::move(*source));
        }
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }

    auto output = create_unique_output(parent_dir_or_dot(inputs.front()),
                                       fmt::format("Gộp - {}", file_stem_or_default(inputs.front())), "pdf");
    if (!output)
        return std::unexpected(output.error());
    PendingOutput pending(*output);
    if (auto written = write_pdf(merged, *output, {.force_version = "1.7", .minimum_version = {}}); !written)
        return std::unexpected(written.error());
    pending.keep();
    return JobSuccess{*output, fmt::format("{} file · {} trang · {}", inputs.size(), page_total,
                                           format_size(file_size_of(*output)))};
}

} // namespace orvi
