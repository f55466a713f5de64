#pragma once
// base64url without padding (the URL- and file-name-safe alphabet): keys in share links, update
// keys and signatures.

#include <optional>
#include <string>
#include <string_view>

namespace orvi {

// The text of `bytes`, 6 bits a character, no "=" padding.
std::string encode_base64url(std::string_view bytes);

// The bytes of a text of base64url characters only (no padding, no blanks); bits left over after
// the last whole byte are dropped. None when any character is outside the alphabet.
std::optional<std::string> decode_base64url_text(std::string_view text);

} // namespace orvi
