#pragma once
// UTF-8 text helpers. Text is UTF-8 everywhere in memory; text from outside may not be valid.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvi {

// Every ill-formed sequence replaced by U+FFFD, one per maximal subpart (Unicode's recommended practice).
std::string lossy_utf8(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// Decodes leniently into scalar values.
std::u32string decode_utf8(std::string_view bytes);
void append_utf8(std::string& out, char32_t scalar);
std::string encode_utf8(std::u32string_view scalars);

// Number of Unicode scalar values of a lenient decoding.
std::size_t count_scalars(std::string_view text);

// Unicode's White_Space property.
bool is_white_space(char32_t c);

// Canonical composition (NFC): the GUI draws precomposed letters only.
std::string to_nfc(std::string_view text);

} // namespace orvi
