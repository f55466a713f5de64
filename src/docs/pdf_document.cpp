#include "docs/pdf_document.h"

#include "base/fs_path.h"
#include "docs/job_input.h"
#include "docs/pdf_limits.h"
#include "pdfsig/pdf_damage.h"

#include <fmt/format.h>
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFExc.hh>

#include <mutex>
#include <new>

namespace orvi {

namespace fs = std::filesystem;

namespace {

constexpr const char* password_text = "PDF có mật khẩu, chưa hỗ trợ";

// An input source over bytes shared with the job; the bytes live as long as the document.
struct SharedBytes {
    std::shared_ptr<const std::string> bytes;
};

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

std::expected<std::unique_ptr<QPDF>, std::string> open_pdf_bytes(const fs::path& path,
                                                                 std::shared_ptr<const std::string> bytes) {
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    try {
        auto source = std::make_shared<SharedBytesSource>(path_to_utf8(path), std::move(bytes));
        pdf->processInputSource(source);
        QPDFObjectHandle encrypt = pdf->getTrailer().getKey("/Encrypt");
        if (pdf->isEncrypted() || encrypt.isDictionary())
            return std::unexpected(std::string(password_text));
        if (auto tree = check_page_tree(*pdf); !tree)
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
    return pdf;
}

std::expected<std::unique_ptr<QPDF>, std::string> open_pdf_document(const fs::path& path) {
    auto bytes = read_job_input(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    return open_pdf_bytes(path, std::move(*bytes));
}

std::size_t pdf_page_count(QPDF& pdf) {
    return pdf.getAllPages().size();
}

void use_best_flate_level() {
    static std::once_flag once;
    std::call_once(once, [] { Pl_Flate::setCompressionLevel(9); });
}

} // namespace orvi
