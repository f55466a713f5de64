#pragma once
// The texts the self-update works with: versions, base64url keys and signatures, hex digests.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

// Trimmed, every leading "v" dropped, split at "."; each piece an unsigned decimal (optional "+"),
// 0 when empty, not a number or too large. An empty text gives an empty list.
std::vector<std::uint64_t> parse_version(std::string_view text);

// Whether `offered` is newer than `current`, number by number, a missing number counting as 0.
bool version_is_newer(std::string_view offered, std::string_view current);

// Whether a version may become part of a file name: 1 to 64 digits, ASCII letters, ".", "-", "+".
bool is_version_text(std::string_view text);

// Trimmed; only the 64 characters of base64url (no padding); 6 bits at a time, leftover bits
// dropped. Nothing when a character is outside the alphabet.
std::optional<std::string> decode_base64url(std::string_view text);

// Two lowercase hexadecimal digits per byte.
std::string hex_lower(std::string_view bytes);

// ASCII letters lowered, every other byte unchanged.
std::string ascii_lower(std::string_view text);

// Whether `sig` (base64url) is a valid Ed25519 signature, under `key` (base64url, 32 bytes), of
// "orvi-update|{version}|{sha256 lower-cased}".
bool manifest_signature_valid(std::string_view key, std::string_view version, std::string_view sha256,
                              std::string_view sig);

} // namespace orvi
