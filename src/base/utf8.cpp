/*
 * Decoding, checking and counting all step through next_scalar(), so they agree on where an
 * ill-formed sequence ends. Encoding goes through append_utf8(), which replaces what UTF-8 cannot
 * carry. lossy_utf8() joins the two halves, and to_nfc() runs it first so that utf8proc gets valid
 * input.
 */
#include "base/utf8.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace orvi {

namespace {

constexpr char32_t replacement = 0xFFFD;

// Decodes one scalar at `pos`; on an ill-formed sequence returns U+FFFD and advances past the
// maximal subpart only (at least one byte).
char32_t next_scalar(std::string_view s, std::size_t& pos, bool& ok) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b0 = byte(pos);
    ok = true;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int need = 0;
    char32_t value = 0;
    // The range of the first continuation byte. The lead bytes below narrow it: E0 and F0 to
    // refuse overlong forms, ED to refuse surrogates (ED A0 would start U+D800), F4 to stay within
    // U+10FFFF. Later bytes take the full 80 to BF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        value = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        value = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        // A stray continuation byte, C0, C1, or F5 to FF: none can start a sequence, so one byte
        // is skipped.
        ++pos;
        ok = false;
        return replacement;
    }
    std::size_t i = pos + 1;
    for (int k = 0; k < need; ++k, ++i) {
        if (i >= s.size()) {
            pos = i;
            ok = false;
            return replacement;
        }
        unsigned char b = byte(i);
        unsigned char min = k == 0 ? lo : 0x80;
        unsigned char max = k == 0 ? hi : 0xBF;
        if (b < min || b > max) {
            // The offending byte is left unread, since it may start a scalar of its own: E2 82 41
            // gives one U+FFFD and then "A".
            pos = i;
            ok = false;
            return replacement;
        }
        value = (value << 6) | (b & 0x3F);
    }
    pos = i;
    return value;
}

} // namespace

void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = replacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u32string decode_utf8(std::string_view bytes) {
    std::u32string out;
    // An upper bound, as each scalar uses at least one byte.
    out.reserve(bytes.size());
    std::size_t pos = 0;
    bool ok = true;
    while (pos < bytes.size())
        out.push_back(next_scalar(bytes, pos, ok));
    return out;
}

std::string encode_utf8(std::u32string_view scalars) {
    std::string out;
    out.reserve(scalars.size());
    for (char32_t c : scalars)
        append_utf8(out, c);
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t pos = 0;
    bool ok = true;
    // next_scalar() resets `ok` on every call, so it has to be tested inside the loop.
    while (pos < bytes.size()) {
        next_scalar(bytes, pos, ok);
        if (!ok)
            return false;
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    // Valid text would come back unchanged from the round trip, so it is copied directly.
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    return encode_utf8(decode_utf8(bytes));
}

std::size_t count_scalars(std::string_view text) {
    std::size_t n = 0, pos = 0;
    bool ok = true;
    while (pos < text.size()) {
        next_scalar(text, pos, ok);
        ++n;
    }
    return n;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string to_nfc(std::string_view text) {
    std::string valid = lossy_utf8(text);
    utf8proc_uint8_t* composed = nullptr;
    auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(valid.data()),
                          static_cast<utf8proc_ssize_t>(valid.size()), &composed,
                          static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    // A negative result is an error code; the text is then returned valid but not composed.
    if (n < 0)
        return valid;
    // utf8proc allocates the result with malloc, so it must go back through free. The string is
    // built from `n`, which keeps zero bytes inside the text.
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(composed, &std::free);
    return std::string(reinterpret_cast<const char*>(composed), static_cast<std::size_t>(n));
}

} // namespace orvi
