// "HEIC sang JPG" in a build without the image codec library: it fails with the tool's text.

#include "docs/heic_to_jpg.h"
#include "docs/doc_tool.h"

#include <string>

namespace orvi {

JobOutcome job_heic_to_jpg(const std::vector<std::filesystem::path>&) {
    return std::unexpected(std::string(tool_missing_text));
}

JobOutcome convert_heic_to_jpg(const std::vector<std::filesystem::path>&) {
    return std::unexpected(std::string(tool_missing_text));
}

} // namespace orvi
