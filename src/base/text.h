#pragma once
// Text helpers every panel uses.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvi {

// White space collapsed to single blanks and trimmed; longer than n characters: the first n and "…".
std::string ellipsize(std::string_view text, std::size_t n);

// The name of the file or folder a path ends in, or the whole text when it has none.
std::string file_display_name(std::string_view path);

// "12 B", "3 KB", "4.5 MB", "1.25 GB" (1,024-based).
std::string format_size(std::uint64_t bytes);

} // namespace orvi
