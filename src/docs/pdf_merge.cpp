#include "base/text.h"
#include "docs/output_path.h"
#include "docs/pdf_copy.h"
#include "docs/pdf_document.h"
#include "docs/pdf_jobs.h"
#include "docs/pdf_write.h"

#include <fmt/format.h>

#include <vector>

namespace orvi {

namespace fs = std::filesystem;

JobOutcome job_merge_pdf(const std::vector<fs::path>& inputs) {
    if (inputs.empty())
        return std::unexpected(std::string("không có file"));

    // Every source stays loaded until the merged file is written: the copied streams' data is
    // read from them during the write.
    std::vector<PdfDocument> sources;
    QPDF merged;
    merged.emptyPDF();
    merged.setSuppressWarnings(true);
    QPDFObjectHandle tree = merged.getRoot().getKey("/Pages");
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    std::size_t page_total = 0;
    try {
        for (const fs::path& input : inputs) {
            auto source = open_pdf_document(input);
            if (!source)
                return std::unexpected(source.error());
            // Only the pages and what they use are copied, each page with its inherited
            // attributes: the old catalogs, page trees, outlines and document information stay behind.
            PdfObjectCopier copier(merged, **source);
            for (QPDFObjectHandle& page : copier.copy_pages((*source)->getAllPages(), tree))
                kids.appendItem(page);
            page_total += (*source)->getAllPages().size();
            sources.push_back(std::move(*source));
        }
        tree.replaceKey("/Kids", kids);
        tree.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(page_total)));
    } catch (const std::exception& e) {
        return std::unexpected(pdf_error_reason(e));
    }

    auto output = create_unique_output(parent_dir_or_dot(inputs.front()),
                                       fmt::format("Gộp - {}", file_stem_or_default(inputs.front())), "pdf");
    if (!output)
        return std::unexpected(output.error());
    PendingOutput pending(*output);
    auto written = write_pdf(
        merged, *output,
        {.streams = StreamCompression::CompressPlain, .force_version = "1.7", .minimum_version = {}});
    if (!written)
        return std::unexpected(written.error());
    for (const PdfDocument& source : sources)
        if (auto unchanged = source.input_unchanged(); !unchanged)
            return std::unexpected(unchanged.error());
    pending.keep();
    return JobSuccess{
        *output, fmt::format("{} file · {} trang · {}", inputs.size(), page_total, format_size(*written))};
}

} // namespace orvi
