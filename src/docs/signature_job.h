#pragma once
// The tools panel's signature check: one report line per digital signature of a PDF.

#include "docs/job_outcome.h"

#include <filesystem>

namespace orvi {

// Writes nothing: the output is the PDF itself, the message the report (or "PDF này không có chữ
// ký số"). Fails with the system's message when the file cannot be read, "Không đọc được PDF: {}"
// when it cannot be loaded.
JobOutcome job_check_signatures(const std::filesystem::path& pdf_path);

} // namespace orvi
