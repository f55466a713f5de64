// The image jobs in a build without the image codec library: each fails with the tool's text.

#include "docs/image_convert.h"
#include "docs/doc_tool.h"

#include <string>

namespace orvi {

JobOutcome job_convert_images(std::vector<std::filesystem::path>, DocTool) {
    return std::unexpected(std::string(tool_missing_text));
}

JobOutcome convert_images(const std::vector<std::filesystem::path>&, DocTool) {
    return std::unexpected(std::string(tool_missing_text));
}

} // namespace orvi
