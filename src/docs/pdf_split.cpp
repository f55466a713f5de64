#include "docs/job_output.h"
#include "docs/output_path.h"
#include "docs/pdf_copy.h"
#include "docs/pdf_document.h"
#include "docs/pdf_jobs.h"
#include "docs/pdf_write.h"

#include "base/fs_path.h"

#include <fmt/format.h>

namespace orvi {

namespace fs = std::filesystem;

// "{stem} - trang {i}.pdf" with i padded by zeros to the digit count of n.
std::string split_page_file_name(std::string_view stem, std::size_t i, std::size_t n) {
    std::size_t width = fmt::formatted_size("{}", n);
    return fmt::format("{} - trang {:0{}}.pdf", stem, i, width);
}

namespace {

// The parts of the catalog that describe the whole document and point at no page.
constexpr const char* kept_catalog_keys[] = {"/Lang", "/ViewerPreferences"};

// A document of its own holding page `page` of the source, with the source's document
// information and the catalog entries above.
void build_single_page(QPDF& single, QPDF& source, QPDFObjectHandle page) {
    single.emptyPDF();
    single.setSuppressWarnings(true);
    QPDFObjectHandle tree = single.getRoot().getKey("/Pages");
    PdfObjectCopier copier(single, source);
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (QPDFObjectHandle& copy : copier.copy_pages({page}, tree))
        kids.appendItem(copy);
    tree.replaceKey("/Kids", kids);
    tree.replaceKey("/Count", QPDFObjectHandle::newInteger(1));
    QPDFObjectHandle info = source.getTrailer().getKey("/Info");
    if (info.isDictionary())
        single.getTrailer().replaceKey("/Info", copier.copy(info));
    QPDFObjectHandle root = source.getRoot();
    for (const char* key : kept_catalog_keys)
        if (root.hasKey(key))
            single.getRoot().replaceKey(key, copier.copy(root.getKey(key)));
}

} // namespace

JobOutcome job_split_pages(const fs::path& input) {
    auto source = open_pdf_document(input);
    if (!source)
        return std::unexpected(source.error());
    QPDF& pdf = **source;
    std::string stem = file_stem_or_default(input);
    try {
        std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
        std::size_t n = pages.size();
        if (n < 2)
            return std::unexpected(std::string("PDF chỉ có 1 trang"));

        auto folder =
            create_unique_output(parent_dir_or_dot(input), fmt::format("{} (tách trang)", stem), "");
        if (!folder)
            return std::unexpected(folder.error());
        PendingOutput pending(*folder);

        std::string version = pdf.getPDFVersion();
        // Each file is synced while the next one is written.
        OutputSyncs syncs;
        for (std::size_t i = 1; i <= n; ++i) {
            // The source is parsed once; each page is copied into a document of its own.
            QPDF single;
            build_single_page(single, pdf, pages[i - 1]);
            fs::path file = *folder / path_from_utf8(split_page_file_name(stem, i, n));
            auto written = write_pdf_unsynced(single, file,
                                              {.streams = StreamCompression::CompressPlain,
                                               .force_version = {},
                                               .minimum_version = version});
            if (!written)
                return std::unexpected(written.error());
            syncs.add(std::move(written->file));
        }
        if (auto synced = syncs.wait(); !synced)
            return std::unexpected(synced.error());
        if (auto unchanged = source->input_unchanged(); !unchanged)
            return std::unexpected(unchanged.error());
        pending.keep();
        return JobSuccess{*folder, fmt::format("{} file, mỗi file 1 trang", n)};
    } catch (const std::exception& e) {
        return std::unexpected(pdf_error_reason(e));
    }
}

} // namespace orvi
