#pragma once
// Opening a PDF with poppler for the viewer's threads.

#include <filesystem>
#include <memory>

namespace poppler {
class document;
}

namespace orvi {

// The document at `path`, or null when poppler cannot read it. poppler's own messages are
// silenced: the viewer shows its own texts.
std::unique_ptr<poppler::document> load_pdf_document(const std::filesystem::path& path);

} // namespace orvi
