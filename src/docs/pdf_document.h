#pragma once
// Loading a PDF into the object model for the document jobs.

#include <qpdf/QPDF.hh>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace orvi {

// Reads the whole file and parses it. Errors: "Không đọc được {path}: {reason}" for a file that
// cannot be read or parsed, "PDF có mật khẩu, chưa hỗ trợ" for an encrypted one.
std::expected<std::unique_ptr<QPDF>, std::string> open_pdf_document(const std::filesystem::path& path);

// The number of pages in the document's page tree.
std::size_t pdf_page_count(QPDF& pdf);

// The writer settings every job uses: streams compressed at zlib's best level, object
// streams generated; applied to the process-wide Flate level once.
void use_best_flate_level();

} // namespace orvi
