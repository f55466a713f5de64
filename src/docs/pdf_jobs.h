#pragma once
// The PDF jobs of the tools panel: merge, split into pages, compress.

#include "docs/job_outcome.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

// "Gộp - {first stem}.pdf" beside the first input: every page in input order, PDF 1.7.
JobOutcome job_merge_pdf(const std::vector<std::filesystem::path>& inputs);

// A folder "{stem} (tách trang)" with one file per page, "{stem} - trang {i}.pdf".
JobOutcome job_split_pages(const std::filesystem::path& input);

// "{stem} (nén).pdf", kept only when it is smaller than the source.
JobOutcome job_compress_pdf(const std::filesystem::path& input);

// The name of page i of n in a split: "{stem} - trang {i}.pdf", i zero-padded to n's digit count.
std::string split_page_file_name(std::string_view stem, std::size_t i, std::size_t n);

// The compress job's message: "{old} → {new} (−{saved}%)"; new_size is below old_size.
std::string compress_message(std::uint64_t old_size, std::uint64_t new_size);

} // namespace orvi
