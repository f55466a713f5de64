#pragma once
// Loading a PDF into the object model for the document jobs.

#include <qpdf/QPDF.hh>

#include <exception>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace orvi {

// Reads the whole file (job_input.h: regular files only, within the size limit), parses it and
// checks its page tree (pdf_limits.h), so that the object model's own page-tree walks that follow
// cannot run out of stack. Errors: "Không đọc được {path}: {reason}" for a file that cannot be
// read, parsed or walked, "PDF có mật khẩu, chưa hỗ trợ" for an encrypted one.
std::expected<std::unique_ptr<QPDF>, std::string> open_pdf_document(const std::filesystem::path& path);

// The same from bytes already read; the document keeps them alive. `path` names the file in errors.
std::expected<std::unique_ptr<QPDF>, std::string> open_pdf_bytes(const std::filesystem::path& path,
                                                                 std::shared_ptr<const std::string> bytes);

// The number of pages in the document's page tree.
std::size_t pdf_page_count(QPDF& pdf);

// The object model's message for a failure, without the file name it puts in front (the job's
// text names the file itself).
std::string pdf_error_reason(const std::exception& e);

// Streams are compressed at zlib's best level, a process-wide setting of the object model made once.
void use_best_flate_level();

} // namespace orvi
