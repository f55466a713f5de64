#include "pdfsig/signature_walk.h"

#include "base/utf8.h"
#include "pdfsig/der_length.h"
#include "pdfsig/pdf_damage.h"
#include "pdfsig/pdf_text_string.h"
#include "sys/signature_verify.h"
#include "sys/platform_texts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

namespace orvi {

namespace {

constexpr std::string_view bad_range_detail = "ByteRange không hợp lệ";
constexpr std::string_view old_kind_detail = "Kiểu chữ ký cũ {} chưa hỗ trợ kiểm tra";
constexpr std::string_view expired_detail = "chứng thư hiện đã hết hạn (có thể còn hạn lúc ký)";
constexpr std::string_view untrusted_detail = sys::untrusted_signer_detail;
constexpr std::string_view revoked_detail = "chứng thư đã bị thu hồi";
constexpr std::string_view tampered_detail = "nội dung đã bị sửa sau khi ký, hoặc chữ ký hỏng";
constexpr std::string_view uncovered_detail = "chữ ký không phủ cả file: byte {} đến {} không được ký";
constexpr std::string_view unreadable_detail = "không đọc được chữ ký: {}";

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

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
        return (c | 0x20) - 'a' + 10;
    return -1;
}

// Whether `gap` is exactly a hex string "<…>" whose bytes are `contents`. Signers write it as two
// digits per byte without white space; anything else in the gap is content nobody signed.
bool is_contents_string(std::span<const unsigned char> gap, std::string_view contents) {
    if (gap.size() != contents.size() * 2 + 2 || gap.front() != '<' || gap.back() != '>')
        return false;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        int high = hex_value(gap[1 + 2 * i]), low = hex_value(gap[2 + 2 * i]);
        if (high < 0 || low < 0 || static_cast<unsigned char>(contents[i]) != (high << 4 | low))
            return false;
    }
    return true;
}

// What a sound signature's ranges leave out of its revision is its own /Contents string and
// nothing else. The detail naming the first bytes left out besides, or nothing. The ranges fit
// the file.
std::optional<std::string> uncovered_detail_of(const std::vector<std::uint64_t>& b,
                                               std::span<const unsigned char> file,
                                               std::string_view contents) {
    if (b[0] != 0)
        return fmt::format(fmt::runtime(uncovered_detail), 0, b[0] - 1);
    std::uint64_t gap_start = b[1], gap_end = b[2];
    if (!is_contents_string(file.subspan(gap_start, gap_end - gap_start), contents))
        return fmt::format(fmt::runtime(uncovered_detail), gap_start, gap_end - 1);
    return std::nullopt;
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
    std::string kind = sub_filter.isName() ? lossy_utf8(sub_filter.getName().substr(1)) : std::string();

    std::vector<std::uint64_t> b = byte_range_numbers(range);
    const std::uint64_t size = file.size();
    if (b.size() != 4 || !range_fits(b[0], b[1], size) || !range_fits(b[2], b[3], size)) {
        check.detail = bad_range_detail;
        return check;
    }
    if (kind == "adbe.pkcs7.sha1" || kind == "adbe.x509.rsa_sha1") {
        check.detail = fmt::format(fmt::runtime(old_kind_detail), kind);
        return check;
    }
    // The gap between the two ranges holds /Contents: a second range that does not start after
    // the first one's end is no signature's.
    if (b[2] <= b[0] + b[1]) {
        check.detail = bad_range_detail;
        return check;
    }

    std::string blob_bytes = contents.getStringValue();
    std::span<const unsigned char> blob(reinterpret_cast<const unsigned char*>(blob_bytes.data()), blob_bytes.size());
    blob = blob.first(der_prefix_length(blob));
    check.covers_whole = b[2] + b[3] == size;
    sys::DetachedSignature result = sys::verify_detached_signature(blob, file.subspan(b[0], b[1]), file.subspan(b[2], b[3]));
    check.verified = result.verified;
    if (result.signer) {
        if (!result.signer->display_name.empty())
            check.signer = to_nfc(result.signer->display_name);
        if (result.signer->chain)
            apply_chain(check, *result.signer->chain);
    }
    if (auto uncovered = uncovered_detail_of(b, file, blob_bytes)) {
        // The signature may well verify over its ranges: what lies outside them was never signed.
        check.verified = false;
        check.detail = std::move(*uncovered);
    }
    if (!check.verified && check.detail.empty())
        check.detail = tampered_detail;
    return check;
}

namespace {

// The text of an object as it stands in the file, from its offset to its "endobj" (or to its
// stream data): where the object model could not read an object, this tells what it was meant to be.
std::string_view raw_object_text(const QPDFXRefEntry& entry, std::span<const unsigned char> file) {
    if (entry.getType() != 1 || entry.getOffset() < 0 ||
        static_cast<std::uint64_t>(entry.getOffset()) >= file.size())
        return {};
    std::string_view rest(reinterpret_cast<const char*>(file.data()) + entry.getOffset(),
                          file.size() - static_cast<std::size_t>(entry.getOffset()));
    std::size_t end = std::min(rest.find("endobj"), rest.find("stream"));
    return rest.substr(0, end);
}

// A signature dictionary that the object model could not read (a number beyond 64 bits, a
// broken hex string): it is there, and it is reported, not passed over as if the file were unsigned.
SignatureCheck unreadable_signature(std::string_view reason) {
    SignatureCheck check;
    check.detail = fmt::format(fmt::runtime(unreadable_detail), lossy_utf8(reason));
    return check;
}

} // namespace

std::vector<SignatureCheck> check_pdf_signatures(QPDF& pdf, std::span<const unsigned char> file) {
    std::vector<std::pair<QPDFObjGen, SignatureCheck>> found;
    // qpdf lists the indirect objects by object number.
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        if (!object.isDictionary() || !object.hasKey("/ByteRange") || !object.hasKey("/Contents"))
            continue;
        if (auto check = check_signature_dictionary(object, file))
            found.emplace_back(object.getObjGen(), std::move(*check));
    }
    std::map<QPDFObjGen, std::string> damaged = damaged_objects(pdf.getWarnings());
    if (!damaged.empty()) {
        std::map<QPDFObjGen, QPDFXRefEntry> xref = pdf.getXRefTable();
        for (const auto& [og, reason] : damaged) {
            auto entry = xref.find(og);
            if (entry == xref.end() ||
                std::any_of(found.begin(), found.end(), [&](const auto& f) { return f.first == og; }))
                continue;
            std::string_view text = raw_object_text(entry->second, file);
            if (text.find("/ByteRange") != std::string_view::npos &&
                text.find("/Contents") != std::string_view::npos)
                found.emplace_back(og, unreadable_signature(reason));
        }
        std::stable_sort(found.begin(), found.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    std::vector<SignatureCheck> checks;
    checks.reserve(found.size());
    for (auto& [og, check] : found)
        checks.push_back(std::move(check));
    return checks;
}

} // namespace orvi
