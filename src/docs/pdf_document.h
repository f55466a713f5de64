#pragma once
// Loading a PDF into the object model for the document jobs.

#include <qpdf/QPDF.hh>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace orvi {

// Files up to this size are read whole before they are parsed; larger ones (scans, photos) are
// parsed from the file as it is read, and their streams are read from it again while the job
// writes, instead of being copied into memory first.
inline constexpr std::uint64_t whole_read_pdf_bytes = std::uint64_t{2} << 20;

// A document loaded for a job.
class PdfDocument {
public:
    explicit PdfDocument(std::unique_ptr<QPDF> pdf) : m_pdf(std::move(pdf)) {}
    // A document whose object model reads `file` (owned by the model's input source) as it goes;
    // the file had `size` bytes when it was opened.
    PdfDocument(std::unique_ptr<QPDF> pdf, std::filesystem::path path, std::FILE* file, std::uint64_t size)
        : m_pdf(std::move(pdf)), m_path(std::move(path)), m_file(file), m_size(size) {}

    QPDF& operator*() const { return *m_pdf; }
    QPDF* operator->() const { return m_pdf.get(); }

    // For a document read from its file as it goes, whether the file still has the size it had
    // when it was opened: a job asks once it has written its last output, since a file cut short
    // (or grown) meanwhile may have given the writer other bytes than the parser saw. The error is
    // "Không đọc được {path}: {reason}".
    std::expected<void, std::string> input_unchanged() const;

private:
    std::unique_ptr<QPDF> m_pdf;
    std::filesystem::path m_path;
    std::FILE* m_file = nullptr;
    std::uint64_t m_size = 0;
};

// Opens the file (job_input.h: regular files only, within the size limit), parses it and checks its
// page tree (pdf_limits.h), so that the object model's own page-tree walks that follow cannot run
// out of stack. Errors: "Không đọc được {path}: {reason}" for a file that cannot be read, parsed
// or walked, "PDF có mật khẩu, chưa hỗ trợ" for an encrypted one.
std::expected<PdfDocument, std::string> open_pdf_document(const std::filesystem::path& path);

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
