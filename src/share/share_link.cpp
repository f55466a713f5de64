#include "share/share_link.h"

#include "app/input_text.h"

#include <fmt/format.h>

namespace orvi {

namespace {

constexpr std::string_view base64url_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int base64url_value(char c) {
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

std::string normalize_server_url(std::string_view text) {
    std::string trimmed = trim_white_space(text);
    std::string_view t = trimmed;
    while (!t.empty() && t.back() == '/')
        t.remove_suffix(1);
    if (t.starts_with("http://") || t.starts_with("https://"))
        return std::string(t);
    return fmt::format("https://{}", t);
}

std::optional<std::pair<std::string, std::string>> split_share_link(std::string_view text) {
    std::size_t at = text.rfind("/s/");
    if (at == std::string_view::npos)
        return std::nullopt;
    return std::pair{std::string(text.substr(0, at)), std::string(text.substr(at + 3))};
}

std::string key_text(const ShareKey& key) {
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (std::uint8_t byte : key) {
        bits = (bits << 8) | byte;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out.push_back(base64url_alphabet[(bits >> count) & 63]);
        }
    }
    if (count > 0)
        out.push_back(base64url_alphabet[(bits << (6 - count)) & 63]);
    return out;
}

std::optional<ShareKey> decode_key_text(std::string_view text) {
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v = base64url_value(c);
        if (v < 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    // A single leftover character gives no byte; its bits are dropped like any other leftover.
    if (bytes.size() != 32)
        return std::nullopt;
    ShareKey key;
    for (std::size_t i = 0; i < 32; ++i)
        key[i] = static_cast<std::uint8_t>(bytes[i]);
    return key;
}

std::string share_link(std::string_view base, std::string_view id, std::string_view key) {
    return fmt::format("{}/s/{}#{}", base, id, key);
}

std::variant<ShareTarget, std::string> parse_share_input(std::string_view input) {
    std::string trimmed = trim_white_space(input);
    std::string_view text = trimmed;
    if (text.find('#') != std::string_view::npos && text.find("/s/") != std::string_view::npos) {
        std::size_t hash = text.find('#');
        auto parts = split_share_link(text.substr(0, hash));
        if (!parts)
            return std::string("Link không đúng");
        return ShareTarget{ShareLinkTarget{normalize_server_url(parts->first), parts->second,
                                           std::string(text.substr(hash + 1))}};
    }
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    if (digits.size() != 6)
        return std::string("Nhập mã 6 số hoặc dán link");
    return ShareTarget{ShareCodeTarget{digits}};
}

} // namespace orvi
