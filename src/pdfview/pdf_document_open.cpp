#include "pdfview/pdf_document_open.h"

#include "pdfengine/poppler_setup.h"

#include <poppler/cpp/poppler-document.h>

namespace orvi {

std::unique_ptr<poppler::document> load_pdf_document(const std::filesystem::path& path) {
    // The page and text threads both come here first: whichever is first prepares poppler while
    // the other waits.
    prepare_poppler();
    // The narrow name poppler wants is the path's bytes on Linux and UTF-8 on Windows, which is
    // what path::string() gives in both builds.
    return std::unique_ptr<poppler::document>(poppler::document::load_from_file(path.string()));
}

} // namespace orvi
