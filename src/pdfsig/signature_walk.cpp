/*
 * Goes through a loaded PDF's objects and verifies each signature dictionary it accepts against
 * two ranges of the file's raw bytes. The text fields are filled before the ranges are judged, so
 * a check that ends early can still show signer, time and reason. The blob is then trimmed and
 * passed to the system verifier, whose answer sets the verified flag and may replace the signer
 * and set the chain's trust and detail.
 */
#include "pdfsig/signature_walk.h"

#include "base/utf8.h"
#include "pdfsig/der_length.h"
#include "pdfsig/pdf_text_string.h"
#include "sys/signature_verify.h"

#include <fmt/format.h>

#include <cstdint>

namespace orvi {

namespace {

constexpr std::string_view bad_range_detail = "ByteRange không hợp lệ";
constexpr std::string_view old_kind_detail = "Kiểu chữ ký cũ {} chưa hỗ trợ kiểm tra";
constexpr std::string_view expired_detail = "chứng thư hiện đã hết hạn (có thể còn hạn lúc ký)";
constexpr std::string_view untrusted_detail = "chứng thư không thuộc nhà cung cấp được Windows tin cậy (tự ký?)";
constexpr std::string_view revoked_detail = "chứng thư đã bị thu hồi";
constexpr std::string_view tampered_detail = "nội dung đã bị sửa sau khi ký, hoặc chữ ký hỏng";

std::vector<std::uint64_t> byte_range_numbers(QPDFObjectHandle range) {
    std::vector<std::uint64_t> numbers;
    for (int i = 0; i < range.getArrayNItems(); ++i) {
        QPDFObjectHandle item = range.getArrayItem(i);
        // A non-integer is dropped, not counted as 0: [0 10 /X 5] yields three numbers and fails
        // the caller's test for four.
        if (!item.isInteger())
            continue;
        long long value = item.getIntValue();
        // A negative number becomes 0, since the cast alone would wrap it to a huge offset.
        numbers.push_back(value < 0 ? 0 : static_cast<std::uint64_t>(value));
    }
    return numbers;
}

// The start and length fit inside a file of `size` bytes (without overflowing on the way).
bool range_fits(std::uint64_t start, std::uint64_t length, std::uint64_t size) {
    // The start is tested first so that size - start cannot wrap. With size 100, start 90 and
    // length 20, the second test is 20 <= 10 and fails.
    return start <= size && length <= size - start;
}

void apply_chain(SignatureCheck& check, const sys::ChainErrors& errors) {
    // One detail is kept, the first match in this order, while trust rests on errors.any() and not
    // on the text picked.
    if (errors.not_time_valid)
        check.detail = expired_detail;
    else if (errors.untrusted_root || errors.partial_chain)
        check.detail = untrusted_detail;
    else if (errors.revoked)
        check.detail = revoked_detail;
    check.trust = errors.any() ? SignatureTrust::Untrusted : SignatureTrust::Trusted;
}

} // namespace

std::optional<SignatureCheck> check_signature_dictionary(QPDFObjectHandle dict, std::span<const unsigned char> file) {
    QPDFObjectHandle range = dict.getKey("/ByteRange");
    QPDFObjectHandle contents = dict.getKey("/Contents");
    if (range.isIndirect() || !range.isArray() || contents.isIndirect() || !contents.isString())
        return std::nullopt;

    SignatureCheck check;
    // Names from the file are drawn, and the GUI draws precomposed letters only.
    check.signer = to_nfc(pdf_text_string(dict, "/Name"));
    check.signed_at = format_signed_at(pdf_text_string(dict, "/M"));
    check.reason = to_nfc(pdf_text_string(dict, "/Reason"));
    QPDFObjectHandle sub_filter = dict.getKey("/SubFilter");
    // qpdf's names include the leading slash, which is cut so that the comparisons below can leave
    // it out.
    std::string kind = sub_filter.isName() ? lossy_utf8(sub_filter.getName().substr(1)) : std::string();

    std::vector<std::uint64_t> b = byte_range_numbers(range);
    const std::uint64_t size = file.size();
    // Both ranges must be known to fit before the subspan calls below, which are undefined for
    // offsets past the end. `verified` is still false on this return, so the verdict is the
    // invalid one.
    if (b.size() != 4 || !range_fits(b[0], b[1], size) || !range_fits(b[2], b[3], size)) {
        check.detail = bad_range_detail;
        return check;
    }
    if (kind == "adbe.pkcs7.sha1" || kind == "adbe.x509.rsa_sha1") {
        check.detail = fmt::format(fmt::runtime(old_kind_detail), kind);
        return check;
    }

    std::string blob_bytes = contents.getStringValue();
    std::span<const unsigned char> blob(reinterpret_cast<const unsigned char*>(blob_bytes.data()), blob_bytes.size());
    // The span only views blob_bytes, so that string has to live until the verifier returns.
    blob = blob.first(der_prefix_length(blob));
    // The sum cannot overflow once range_fits has passed. [0 100 300 200] in a 500-byte file ends
    // at 300 + 200 = 500 and covers the whole.
    check.covers_whole = b[2] + b[3] == size;
    sys::DetachedSignature result = sys::verify_detached_signature(blob, file.subspan(b[0], b[1]), file.subspan(b[2], b[3]));
    check.verified = result.verified;
    if (result.signer) {
        if (!result.signer->display_name.empty())
            check.signer = to_nfc(result.signer->display_name);
        if (result.signer->chain)
            apply_chain(check, *result.signer->chain);
    }
    // A detail already set by the chain is kept, even though the signature itself failed.
    if (!check.verified && check.detail.empty())
        check.detail = tampered_detail;
    return check;
}

std::vector<SignatureCheck> check_pdf_signatures(QPDF& pdf, std::span<const unsigned char> file) {
    std::vector<SignatureCheck> checks;
    // qpdf lists the indirect objects by object number.
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        if (!object.isDictionary() || !object.hasKey("/ByteRange") || !object.hasKey("/Contents"))
            continue;
        if (auto check = check_signature_dictionary(object, file))
            checks.push_back(std::move(*check));
    }
    return checks;
}

} // namespace orvi
