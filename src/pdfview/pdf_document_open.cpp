#include "pdfview/pdf_document_open.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>

#include <mutex>

namespace orvi {

std::unique_ptr<poppler::document> load_pdf_document(const std::filesystem::path& path) {
    static std::once_flag once;
    std::call_once(once,
                   [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
    // The narrow name poppler wants is the path's bytes on Linux and UTF-8 on Windows, which is
    // what path::string() gives in both builds.
    return std::unique_ptr<poppler::document>(poppler::document::load_from_file(path.string()));
}

} // namespace orvi
