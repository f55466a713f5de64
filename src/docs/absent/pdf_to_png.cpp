// "PDF sang ảnh" in a build without the image codec library: it fails with the tool's text.

#include "docs/pdf_to_png.h"
#include "docs/doc_tool.h"

#include <string>

namespace orvi {

JobOutcome job_pdf_to_png(const std::filesystem::path&) {
    return std::unexpected(std::string(tool_missing_text));
}

} // namespace orvi
