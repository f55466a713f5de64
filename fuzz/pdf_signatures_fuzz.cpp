// The signature check on arbitrary bytes: the DER length never passes the input, and loading and
// walking any file, however damaged, ends without a crash.

#include "pdfsig/der_length.h"
#include "pdfsig/signature_walk.h"

#include <qpdf/QPDF.hh>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const unsigned char> bytes(data, size);
    if (orvi::der_prefix_length(bytes) > size) {
        std::fprintf(stderr, "DER length past the input\n");
        std::abort();
    }
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("fuzz", reinterpret_cast<const char*>(data), size);
        for (const orvi::SignatureCheck& check : orvi::check_pdf_signatures(pdf, bytes)) {
            // Only a signature over the whole revision but its /Contents can verify.
            if (check.verified && (check.detail == "ByteRange không hợp lệ" ||
                                   check.detail.starts_with("chữ ký không phủ cả file") ||
                                   check.detail.starts_with("không đọc được chữ ký")))
                std::abort();
        }
    } catch (const std::exception&) {
        // Files the object model refuses end the job with its message.
    }
    return 0;
}
