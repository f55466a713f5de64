#pragma once
// One row of the document job list.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvi {

enum class DocJobState : std::uint8_t { Running = 0, Done = 1, Failed = 2 };

struct DocJob {
    std::string job_label;
    std::string job_text;
    std::optional<std::filesystem::path> output_path;
    std::uint64_t job_id = 0;
    DocJobState job_state = DocJobState::Running;
};

using DocJobList = std::vector<DocJob>; // newest first, at most eight rows

} // namespace orvi
