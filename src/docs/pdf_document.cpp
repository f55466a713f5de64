#include "docs/pdf_document.h"

#include "base/fs_path.h"

#include <fmt/format.h>
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>

namespace orvi {

namespace fs = std::filesystem;

namespace {

constexpr const char* password_text = "PDF có mật khẩu, chưa hỗ trợ";

std::string unreadable(const fs::path& path, std::string_view reason) {
    return fmt::format("Không đọc được {}: {}", path_to_utf8(path), reason);
}

std::expected<std::unique_ptr<Buffer>, std::string> read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::unexpected(std::strerror(errno));
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec)
        return std::unexpected(ec.message());
    auto buffer = std::make_unique<Buffer>(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(buffer->getBuffer()), static_cast<std::streamsize>(size)))
        return std::unexpected(std::string("đọc file bị lỗi"));
    return buffer;
}

} // namespace

std::expected<std::unique_ptr<QPDF>, std::string> open_pdf_document(const fs::path& path) {
    auto bytes = read_whole(path);
    if (!bytes)
        return std::unexpected(unreadable(path, bytes.error()));
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    try {
        auto description = path_to_utf8(path);
        // The input source owns the buffer, so the document stays valid on its own.
        auto source = std::make_shared<BufferInputSource>(description, bytes->release(), true);
        pdf->processInputSource(source);
    } catch (const QPDFExc& e) {
        // qpdf cannot open a file whose user password is not empty: it is an encrypted file,
        // not a damaged one.
        if (e.getErrorCode() == qpdf_e_password)
            return std::unexpected(std::string(password_text));
        return std::unexpected(unreadable(path, e.what()));
    } catch (const std::exception& e) {
        return std::unexpected(unreadable(path, e.what()));
    }
    QPDFObjectHandle encrypt = pdf->getTrailer().getKey("/Encrypt");
    if (pdf->isEncrypted() || encrypt.isDictionary())
        return std::unexpected(std::string(password_text));
    return pdf;
}

std::size_t pdf_page_count(QPDF& pdf) { return pdf.getAllPages().size(); }

void use_best_flate_level() {
    static std::once_flag once;
    std::call_once(once, [] { Pl_Flate::setCompressionLevel(9); });
}

} // namespace orvi
