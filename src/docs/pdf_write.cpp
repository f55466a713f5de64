#include "docs/pdf_write.h"

#include "base/fs_path.h"
#include "docs/pdf_document.h"

#include <qpdf/QPDFWriter.hh>

namespace orvi {

std::expected<void, std::string> write_pdf(QPDF& pdf, const std::filesystem::path& path,
                                           const PdfWriteOptions& options) {
    use_best_flate_level();
    try {
        // qpdf takes file names as UTF-8 on every platform; the writer keeps the pointer until it writes.
        std::string name = path_to_utf8(path);
        QPDFWriter writer(pdf, name.c_str());
        writer.setCompressStreams(true);
        writer.setDecodeLevel(qpdf_dl_generalized);
        writer.setRecompressFlate(true);
        writer.setObjectStreamMode(qpdf_o_generate);
        if (!options.minimum_version.empty())
            writer.setMinimumPDFVersion(options.minimum_version);
        if (!options.force_version.empty())
            writer.forcePDFVersion(options.force_version);
        writer.write();
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    return {};
}

} // namespace orvi
