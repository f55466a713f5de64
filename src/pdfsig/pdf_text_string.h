#pragma once
// Text strings of PDF dictionaries: UTF-16BE behind a byte-order mark, anything else read as UTF-8.

#include <qpdf/QPDFObjectHandle.hh>

#include <string>
#include <string_view>

namespace orvi {

// The text of `key` in `dict`: a string beginning FE FF is UTF-16BE after the mark (an odd last
// byte ignored, invalid sequences replaced), any other string is decoded leniently as UTF-8; a
// missing key or a value that is not a string gives "".
std::string pdf_text_string(QPDFObjectHandle dict, std::string_view key);

// The UTF-16BE bytes decoded to UTF-8; unpaired surrogates become U+FFFD, an odd last byte is dropped.
std::string utf16be_to_utf8(std::string_view bytes);

} // namespace orvi
