/*
 * Converts between what the user types or pastes and the server, id and key the jobs need. Links
 * are built as base, "/s/", id, '#', key, and parsing undoes that from the outside in: first the
 * '#', then the last "/s/".
 */
#include "share/share_link.h"

#include "base/base64url.h"
#include "base/input_text.h"

#include <fmt/format.h>

namespace orvi {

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
    // The last match counts, so a base may itself contain "/s/": "host/s/x/s/ab" splits into
    // "host/s/x" and "ab".
    std::size_t at = text.rfind("/s/");
    if (at == std::string_view::npos)
        return std::nullopt;
    return std::pair{std::string(text.substr(0, at)), std::string(text.substr(at + 3))};
}

std::string key_text(const ShareKey& key) {
    return encode_base64url(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

std::optional<ShareKey> decode_key_text(std::string_view text) {
    // A single leftover character gives no byte; its bits are dropped like any other leftover.
    std::optional<std::string> decoded = decode_base64url_text(text);
    if (!decoded)
        return std::nullopt;
    const std::string& bytes = *decoded;
    // 43 characters carry 258 bits, which is 32 bytes and 2 spare bits; 44 characters would give
    // 33 bytes and are refused.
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
        // When "/s/" stands only after the '#', the split finds nothing and the link is refused.
        // The key text is not checked here; decode_key_text does that later.
        auto parts = split_share_link(text.substr(0, hash));
        if (!parts)
            return std::string("Link không đúng");
        return ShareTarget{ShareLinkTarget{normalize_server_url(parts->first), parts->second,
                                           std::string(text.substr(hash + 1))}};
    }
    std::string digits;
    // Everything but digits is skipped, so "123 456" and "123-456" both give 123456.
    for (char c : text)
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    if (digits.size() != 6)
        return std::string("Nhập mã 6 số hoặc dán link");
    return ShareTarget{ShareCodeTarget{digits}};
}

} // namespace orvi
