#include "docs/output_path.h"
#include "docs/pdf_document.h"
#include "docs/pdf_jobs.h"
#include "docs/pdf_write.h"

#include "base/fs_path.h"

#include <fmt/format.h>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace orvi {

namespace fs = std::filesystem;

// "{stem} - trang {i}.pdf" with i padded by zeros to the digit count of n.
std::string split_page_file_name(std::string_view stem, std::size_t i, std::size_t n) {
    std::size_t width = fmt::formatted_size("{}", n);
    return fmt::format("{} - trang {:0{}}.pdf", stem, i, width);
}

JobOutcome job_split_pages(const fs::path& input) {
    auto source = open_pdf_document(input);
    if (!source)
        return std::unexpected(source.error());
    QPDF& pdf = **source;
    std::string stem = file_stem_or_default(input);
    try {
        QPDFPageDocumentHelper pages(pdf);
        std::vector<QPDFPageObjectHelper> page_list = pages.getAllPages();
        std::size_t n = page_list.size();
        if (n < 2)
            return std::unexpected(std::string("PDF chỉ có 1 trang"));

        auto folder = create_unique_output(parent_dir_or_dot(input), fmt::format("{} (tách trang)", stem), "");
        if (!folder)
            return std::unexpected(folder.error());
        PendingOutput pending(*folder);

        pages.pushInheritedAttributesToPage();
        std::string version = pdf.getPDFVersion();
        for (std::size_t i = 1; i <= n; ++i) {
            // The source is parsed once; each page is copied into a document of its own.
            QPDF single;
            single.emptyPDF();
            single.setSuppressWarnings(true);
            QPDFPageDocumentHelper(single).addPage(page_list[i - 1], false);
            fs::path file = *folder / path_from_utf8(split_page_file_name(stem, i, n));
            if (auto written = write_pdf(single, file, {.force_version = {}, .minimum_version = version}); !written)
                return std::unexpected(written.error());
        }
        pending.keep();
        return JobSuccess{*folder, fmt::format("{} file, mỗi file 1 trang", n)};
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

} // namespace orvi
