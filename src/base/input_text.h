#pragma once
// What the add rows make of typed or pasted text.

#include <optional>
#include <string>
#include <string_view>

namespace orvi {

// The text without Unicode white space at either end.
std::string trim_white_space(std::string_view text);

// A pasted path: trimmed of white space, then of every quotation mark at both ends; none when empty.
std::optional<std::string> bookmark_path_from_input(std::string_view input);

} // namespace orvi
