/*
 * Decides from the update's texts whether an offered version is newer and whether a manifest's
 * signature holds. Version texts become lists of numbers that are compared place by place; the key
 * and signature are trimmed, decoded to bytes and handed to OpenSSL. The functions share no state
 * and report bad input through their result, as 0, false or nothing.
 */
#include "update/update_text.h"

#include "base/base64url.h"
#include "base/utf8.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace orvi {

namespace {

std::string_view trim(std::string_view text) {
    std::u32string scalars = decode_utf8(text);
    // Trim by whole scalars at both ends, counting the bytes they took.
    std::size_t front = 0, back = text.size();
    for (char32_t c : scalars) {
        if (!is_white_space(c))
            break;
        std::string one;
        append_utf8(one, c);
        front += one.size();
    }
    // For a text of white space alone the first loop has already moved front to the end, so back >
    // front stops this one at once and the result is empty.
    for (auto it = scalars.rbegin(); it != scalars.rend() && back > front; ++it) {
        if (!is_white_space(*it))
            break;
        std::string one;
        append_utf8(one, *it);
        back -= one.size();
    }
    return text.substr(front, back - front);
}

std::uint64_t piece_value(std::string_view piece) {
    if (piece.starts_with('+'))
        piece.remove_prefix(1);
    if (piece.empty())
        return 0;
    std::uint64_t value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9')
            return 0;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, because unsigned arithmetic would wrap silently. With value
        // 1844674407370955161 a digit 5 still fits and gives UINT64_MAX, while a digit 6 makes the
        // whole piece 0.
        if (value > (UINT64_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::vector<std::uint64_t> parse_version(std::string_view text) {
    text = trim(text);
    while (text.starts_with('v'))
        text.remove_prefix(1);
    std::vector<std::uint64_t> numbers;
    if (text.empty())
        return numbers;
    std::size_t start = 0;
    // The piece is stored before the end test, so an empty last piece counts too: "v1..2." gives
    // 1, 0, 2, 0.
    while (true) {
        std::size_t dot = text.find('.', start);
        numbers.push_back(piece_value(
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start)));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return numbers;
}

bool version_is_newer(std::string_view offered, std::string_view current) {
    std::vector<std::uint64_t> a = parse_version(offered), b = parse_version(current);
    std::size_t n = std::max(a.size(), b.size());
    // The first difference decides: "1.10" is newer than "1.9" because 10 > 9, and "1.2" against
    // "1.2.0" is a tie, so not newer.
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

bool is_version_text(std::string_view text) {
    if (text.empty() || text.size() > 64)
        return false;
    return std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
               c == '-' || c == '+';
    });
}

std::optional<std::string> decode_base64url(std::string_view text) {
    return decode_base64url_text(trim(text));
}

std::string hex_lower(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    // The bytes are read as unsigned, since a negative char would index before the digits; 0xAF
    // gives "af".
    for (unsigned char b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

std::string ascii_lower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

bool manifest_signature_valid(std::string_view key, std::string_view version, std::string_view sha256,
                              std::string_view sig) {
    auto key_bytes = decode_base64url(key);
    auto sig_bytes = decode_base64url(sig);
    if (!key_bytes || !sig_bytes || key_bytes->size() != 32)
        return false;
    // The signature covers exactly these bytes, so the digest is lowered here and a manifest may
    // write it in either case.
    std::string signed_text = "orvi-update|" + std::string(version) + "|" + ascii_lower(sha256);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(key_bytes->data()),
                                    key_bytes->size()),
        EVP_PKEY_free);
    if (!pkey)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 hashes internally, so the digest type must stay null and the text goes through in
    // one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Only 1 means a match; errors can be negative, which a plain conversion to bool would take
    // for success.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig_bytes->data()),
                            sig_bytes->size(), reinterpret_cast<const unsigned char*>(signed_text.data()),
                            signed_text.size()) == 1;
}

} // namespace orvi
