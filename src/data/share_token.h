#pragma once
// The access code's text form in the data file.
//
// A protected code is written as "prot1:" followed by the standard Base64 text (with "=" padding)
// of the bytes protect_secret made. Any other text is a code the user wrote in plain; it is read as
// it stands and written protected at the next save. An empty code is written as "".

#include "data/data.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace orvi {

inline constexpr std::string_view protected_token_marker = "prot1:";

std::string base64_encode(std::string_view bytes);
// Only canonical Base64: whole groups of four, padding only at the end, no white space.
std::optional<std::string> base64_decode(std::string_view text);

// After reading: turns the file's `share_token` into the plain code, keeping the file's text in
// `share_token_stored`. A protected text that cannot be opened gives an empty code.
void open_share_token(Settings& settings);

// A code the user has just entered, protected at once for every later save. When it cannot be
// protected the error is the system's reason; the file then keeps the text it held (a code is
// never written in plain) and the new code lives on in memory for this run only.
std::expected<void, std::string> protect_share_token(Settings& settings);

// Before writing: the text `share_token` is written as. The protected text that was read is
// written back unchanged while the code is the one it stands for; a new code is protected anew.
// Protection never falls back to writing a code in plain: when it fails, the text the file held
// at load time is written again (nothing new reaches the disk in the clear, nothing is lost).
std::string sealed_share_token(const Settings& settings);

} // namespace orvi
