#include "docs/pdf_write.h"

#include "docs/pdf_document.h"
#include "pdfsig/pdf_damage.h"
#include "sys/files.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFWriter.hh>

#include <optional>
#include <stdexcept>

namespace orvi {

namespace {

// The end of the writer's pipeline: every block goes to the checked output file. A failed write
// throws, which stops the writer at once; the job then reports the system's message.
class OutputFilePipeline : public Pipeline {
public:
    explicit OutputFilePipeline(sys::OutputFile& file) : Pipeline("output file", nullptr), m_file(file) {}

    void write(unsigned char const* data, size_t len) override {
        if (auto written = m_file.write(std::string_view(reinterpret_cast<const char*>(data), len)); !written)
            throw std::runtime_error(written.error());
    }
    // Empty because write_pdf finishes the file itself, once the writer has returned, with the
    // sync mode the caller chose.
    void finish() override {}

private:
    sys::OutputFile& m_file;
};

// The first object the writer wrote as null because the object model could not read it (nested
// too deep, broken beyond repair): the file would lose that page or font without a word.
std::optional<std::string> unreadable_object_written(QPDF& pdf, QPDFWriter& writer) {
    for (const auto& [og, reason] : damaged_objects(pdf.getWarnings())) {
        if (writer.getRenumberedObjGen(og).getObj() != 0 && pdf.getObject(og).isNull())
            return reason;
    }
    return std::nullopt;
}

} // namespace

std::expected<sys::OutputFile::Unsynced, std::string>
write_pdf_unsynced(QPDF& pdf, const std::filesystem::path& path, const PdfWriteOptions& options) {
    use_best_flate_level();
    auto file = sys::OutputFile::open(path);
    if (!file)
        return std::unexpected(file.error());
    try {
        OutputFilePipeline sink(*file);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&sink);
        writer.setCompressStreams(true);
        writer.setDecodeLevel(qpdf_dl_generalized);
        writer.setRecompressFlate(options.streams == StreamCompression::RecompressAll);
        writer.setObjectStreamMode(qpdf_o_generate);
        if (!options.minimum_version.empty())
            writer.setMinimumPDFVersion(options.minimum_version);
        if (!options.force_version.empty())
            writer.forcePDFVersion(options.force_version);
        writer.write();
        if (auto unreadable = unreadable_object_written(pdf, writer))
            return std::unexpected(*unreadable);
    } catch (const std::exception& e) {
        return std::unexpected(pdf_error_reason(e));
    }
    return file->finish_unsynced();
}

std::expected<std::uint64_t, std::string> write_pdf(QPDF& pdf, const std::filesystem::path& path,
                                                    const PdfWriteOptions& options) {
    auto written = write_pdf_unsynced(pdf, path, options);
    if (!written)
        return std::unexpected(written.error());
    if (auto synced = written->file.sync_and_close(); !synced)
        return std::unexpected(synced.error());
    return written->size;
}

} // namespace orvi
