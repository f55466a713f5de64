#include "docs/pdf_document.h"

#include "base/fs_path.h"
#include "docs/job_input.h"
#include "docs/pdf_limits.h"
#include "pdfsig/pdf_damage.h"
#include "sys/files.h"

#include <fmt/format.h>
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/FileInputSource.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFExc.hh>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

namespace orvi {

namespace fs = std::filesystem;

namespace {

constexpr const char* password_text = "PDF có mật khẩu, chưa hỗ trợ";
constexpr const char* changed_text = "file đã thay đổi trong lúc đang đọc";

// An input source over bytes shared with the job; the bytes live as long as the document.
struct SharedBytes {
    std::shared_ptr<const std::string> bytes;
};

// SharedBytes is the first base so that the string pointer is set before the BufferInputSource
// initializer reads it, and is released only after that base is destroyed. Swapping the bases
// would break both.
class SharedBytesSource : private SharedBytes, public BufferInputSource {
public:
    SharedBytesSource(const std::string& description, std::shared_ptr<const std::string> shared)
        : SharedBytes{std::move(shared)},
          // The Buffer object is the source's; the memory stays the shared string's.
          BufferInputSource(
              description,
              new Buffer(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes->data())), bytes->size()),
              true) {}
};

} // namespace

std::string pdf_error_reason(const std::exception& e) {
    if (const auto* qpdf = dynamic_cast<const QPDFExc*>(&e))
        return qpdf_message(*qpdf);
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return "không đủ bộ nhớ";
    return e.what();
}

namespace {

// The rest of a small file from its open stream, also what it has grown by since it was opened,
// within the input limit.
std::expected<std::shared_ptr<const std::string>, std::string> read_whole_stream(std::FILE* file,
                                                                                 std::uint64_t size) {
    try {
        auto bytes = std::make_shared<std::string>();
        bytes->reserve(static_cast<std::size_t>(size));
        char block[65536];
        while (true) {
            std::size_t got = std::fread(block, 1, sizeof block, file);
            bytes->append(block, got);
            if (bytes->size() > max_job_input_bytes)
                return std::unexpected(sys::input_failure_reason({sys::InputOutcome::TooLarge, {}, {}}));
            if (got < sizeof block) {
                if (std::ferror(file))
                    return std::unexpected(std::string(std::strerror(errno)));
                return bytes;
            }
        }
    } catch (const std::bad_alloc&) {
        return std::unexpected(sys::input_failure_reason({sys::InputOutcome::TooLarge, {}, {}}));
    }
}

// Parses the source and refuses what the jobs cannot work on.
std::expected<void, std::string> load_into(QPDF& pdf, const fs::path& path,
                                           const std::shared_ptr<InputSource>& source) {
    try {
        pdf.processInputSource(source);
        QPDFObjectHandle encrypt = pdf.getTrailer().getKey("/Encrypt");
        if (pdf.isEncrypted() || encrypt.isDictionary())
            return std::unexpected(std::string(password_text));
        if (auto tree = check_page_tree(pdf); !tree)
            return std::unexpected(unreadable_text(path, tree.error()));
    } catch (const QPDFExc& e) {
        // qpdf cannot open a file whose user password is not empty: it is an encrypted file,
        // not a damaged one.
        if (e.getErrorCode() == qpdf_e_password)
            return std::unexpected(std::string(password_text));
        return std::unexpected(unreadable_text(path, pdf_error_reason(e)));
    } catch (const std::exception& e) {
        return std::unexpected(unreadable_text(path, pdf_error_reason(e)));
    }
    return {};
}

} // namespace

std::expected<std::unique_ptr<QPDF>, std::string> open_pdf_bytes(const fs::path& path,
                                                                 std::shared_ptr<const std::string> bytes) {
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    std::shared_ptr<InputSource> source;
    try {
        source = std::make_shared<SharedBytesSource>(path_to_utf8(path), std::move(bytes));
    } catch (const std::exception& e) {
        return std::unexpected(unreadable_text(path, pdf_error_reason(e)));
    }
    if (auto loaded = load_into(*pdf, path, source); !loaded)
        return std::unexpected(loaded.error());
    return pdf;
}

std::expected<PdfDocument, std::string> open_pdf_document(const fs::path& path) {
    sys::InputStream input = sys::open_input_stream(path, max_job_input_bytes);
    if (input.outcome != sys::InputOutcome::Read)
        return std::unexpected(
            unreadable_text(path, sys::input_failure_reason({input.outcome, {}, input.error})));
    if (input.size <= whole_read_pdf_bytes) {
        // Small files parse faster from memory than through the stream's seeks.
        auto bytes = read_whole_stream(input.file.get(), input.size);
        if (!bytes)
            return std::unexpected(unreadable_text(path, bytes.error()));
        input.file.reset();
        auto pdf = open_pdf_bytes(path, std::move(*bytes));
        if (!pdf)
            return std::unexpected(pdf.error());
        return PdfDocument(std::move(*pdf));
    }
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    std::FILE* file = input.file.get();
    std::shared_ptr<InputSource> source;
    try {
        source = std::make_shared<FileInputSource>(path_to_utf8(path).c_str(), file, true);
    } catch (const std::exception& e) {
        return std::unexpected(unreadable_text(path, pdf_error_reason(e)));
    }
    (void)input.file.release(); // the input source closes it
    if (auto loaded = load_into(*pdf, path, source); !loaded)
        return std::unexpected(loaded.error());
    return PdfDocument(std::move(pdf), path, file, input.size);
}

std::expected<void, std::string> PdfDocument::input_unchanged() const {
    if (!m_file)
        return {};
    auto size = sys::stream_file_size(m_file);
    if (!size)
        return std::unexpected(unreadable_text(m_path, size.error()));
    if (*size != m_size)
        return std::unexpected(unreadable_text(m_path, changed_text));
    return {};
}

std::size_t pdf_page_count(QPDF& pdf) {
    // Walks the page tree, so the document should have passed check_page_tree, as those from the
    // open functions have.
    return pdf.getAllPages().size();
}

void use_best_flate_level() {
    static std::once_flag once;
    // Jobs may call this from several threads at once; the level is still set a single time.
    std::call_once(once, [] { Pl_Flate::setCompressionLevel(9); });
}

} // namespace orvi
