#include "docs/signature_job.h"

#include "base/fs_path.h"
#include "docs/job_input.h"
#include "pdfsig/signature_walk.h"
#include "sys/files.h"

#include <fmt/format.h>
#include <qpdf/QPDFExc.hh>

namespace orvi {

namespace {

std::string unloadable(std::string_view reason) { return fmt::format("Không đọc được PDF: {}", reason); }

} // namespace

JobOutcome job_check_signatures(const std::filesystem::path& pdf_path) {
    // Read once: the object model parses these bytes, and the signed ranges are checked in them.
    // Only a regular file is read (a FIFO would hold the job for ever), within the jobs' size limit.
    sys::InputResult read = sys::read_input_file(pdf_path, max_job_input_bytes);
    if (read.outcome != sys::InputOutcome::Read)
        return std::unexpected(failure_of_file(pdf_path, sys::input_failure_reason(read)));
    const std::string& bytes = read.bytes;
    std::span<const unsigned char> file(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());

    std::vector<SignatureCheck> checks;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        std::string description = path_to_utf8(pdf_path.filename());
        pdf.processMemoryFile(description.c_str(), bytes.data(), bytes.size());
        checks = check_pdf_signatures(pdf, file);
    } catch (const QPDFExc& e) {
        // The detail without qpdf's copy of the file name and offset.
        return std::unexpected(unloadable(e.getMessageDetail()));
    } catch (const std::exception& e) {
        return std::unexpected(unloadable(e.what()));
    }
    if (checks.empty())
        return JobSuccess{pdf_path, "PDF này không có chữ ký số"};
    return JobSuccess{pdf_path, signature_report(checks)};
}

} // namespace orvi
