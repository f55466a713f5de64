#pragma once
// Writing a document into an output that a job has already reserved.

#include "sys/files.h"

#include <qpdf/QPDF.hh>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace orvi {

enum class StreamCompression : std::uint8_t {
    // Streams without a filter are compressed; compressed ones are copied as they are.
    CompressPlain,
    // Every stream is decoded where the model can and compressed again (the compress tool).
    RecompressAll,
};

struct PdfWriteOptions {
    StreamCompression streams = StreamCompression::CompressPlain;
    std::string force_version;   // empty: what the document and its features need
    std::string minimum_version; // empty: no lower bound
};

// Writes the objects reachable from the trailer, renumbered, with object streams, at zlib's best
// level, into `path` through a checked output (job_output.h: synced, size and close checked).
// The path is used as it is (native bytes). The error is the object model's or the system's message;
// an object that the model could not read, and that would be written as null, is an error too.
std::expected<std::uint64_t, std::string> write_pdf(QPDF& pdf, const std::filesystem::path& path,
                                                    const PdfWriteOptions& options = {});

// The same, checked but not yet synced: the file comes back open, for the job to sync it
// (OutputSyncs, job_output.h) while it writes its next output.
std::expected<sys::OutputFile::Unsynced, std::string>
write_pdf_unsynced(QPDF& pdf, const std::filesystem::path& path, const PdfWriteOptions& options = {});

} // namespace orvi
