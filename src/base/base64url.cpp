/*
 * Both directions push bits through a 32-bit accumulator in which `count` is the number of low
 * bits not yet used; older bits just shift out of the top. The order of `alphabet` and the ranges
 * in value_of() must agree.
 */
#include "base/base64url.h"

#include <cstdint>

namespace orvi {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int value_of(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

} // namespace

std::string encode_base64url(std::string_view bytes) {
    std::string text;
    // Rounds up: 1 byte takes 2 characters, 2 take 3 and 3 take 4.
    text.reserve((bytes.size() * 4 + 2) / 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (unsigned char b : bytes) {
        bits = (bits << 8) | b;
        count += 8;
        while (count >= 6) {
            count -= 6;
            text.push_back(alphabet[(bits >> count) & 63]);
        }
    }
    // 2 or 4 bits can remain, and zeros fill them up on the right: the byte 0xFF becomes "_w".
    if (count > 0)
        text.push_back(alphabet[(bits << (6 - count)) & 63]);
    return text;
}

std::optional<std::string> decode_base64url_text(std::string_view text) {
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v = value_of(c);
        if (v < 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return bytes;
}

} // namespace orvi
