#pragma once
// Server addresses, share links and the key text they carry.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace orvi {

using ShareKey = std::array<std::uint8_t, 32>;

// Trimmed, trailing '/' removed, "https://" put in front unless it starts with "http://" or
// "https://" (lower case).
std::string normalize_server_url(std::string_view text);

// Split at the last "/s/": the text before it and the text after it.
std::optional<std::pair<std::string, std::string>> split_share_link(std::string_view text);

// The key as base64url without padding (43 characters).
std::string key_text(const ShareKey& key);

// The key of a key text: base64url characters only, no padding, exactly 32 bytes.
std::optional<ShareKey> decode_key_text(std::string_view text);

// "{}/s/{}#{}".
std::string share_link(std::string_view base, std::string_view id, std::string_view key);

// What the receive field holds: a link (server, blob id and key text) or a six-digit code.
struct ShareLinkTarget {
    std::string base;
    std::string id;
    std::string key;
};
struct ShareCodeTarget {
    std::string digits;
};
using ShareTarget = std::variant<ShareLinkTarget, ShareCodeTarget>;

// The error texts are the ones shown: "Link không đúng", "Nhập mã 6 số hoặc dán link".
std::variant<ShareTarget, std::string> parse_share_input(std::string_view input);

} // namespace orvi
