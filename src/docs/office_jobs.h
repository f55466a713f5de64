#pragma once
// The Office jobs of the tools panel: Word, Excel or PowerPoint to PDF, merging Word files and
// merging Excel workbooks, through the office automation script.

#include "docs/job_outcome.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace orvi {

// "{stem}.pdf" beside a Word, Excel or PowerPoint file; LibreOffice's command line when the
// script fails.
JobOutcome job_office_to_pdf(const std::filesystem::path& input);

// "Gộp - {first stem}.{ext}" beside the first input, the inputs merged in order by the script of
// `kind` ("mergeword" or "mergeexcel").
JobOutcome merge_office_files(const std::vector<std::filesystem::path>& inputs, std::string_view kind,
                              std::string_view ext);

JobOutcome job_merge_word(const std::vector<std::filesystem::path>& inputs);
JobOutcome job_merge_excel(const std::vector<std::filesystem::path>& inputs);

} // namespace orvi
