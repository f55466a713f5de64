#pragma once
// Writing a document into an output that a job has already reserved.

#include <qpdf/QPDF.hh>

#include <expected>
#include <filesystem>
#include <string>

namespace orvi {

struct PdfWriteOptions {
    std::string force_version;   // empty: what the document and its features need
    std::string minimum_version; // empty: no lower bound
};

// Renumbers the objects, drops the unreachable ones, compresses every stream (existing Flate
// data included, at the best level) and packs objects into object streams.
// The error is the object model's or the system's message.
std::expected<void, std::string> write_pdf(QPDF& pdf, const std::filesystem::path& path,
                                           const PdfWriteOptions& options = {});

} // namespace orvi
