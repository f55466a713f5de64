// "Ảnh sang PDF" in a build without the image codec library: it fails with the tool's text.

#include "docs/images_to_pdf.h"
#include "docs/doc_tool.h"

#include <string>

namespace orvi {

JobOutcome job_images_to_pdf(const std::vector<std::filesystem::path>&) {
    return std::unexpected(std::string(tool_missing_text));
}

} // namespace orvi
