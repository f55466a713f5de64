#pragma once
// The program's environment variables. On Windows they are read through the wide calls: the C
// library's narrow copy is in the ANSI code page, where a Vietnamese name loses its letters.

#include <filesystem>
#include <optional>
#include <string>

namespace orvi::sys {

// The value as text; none when the variable is unset. Linux gives the bytes as they stand;
// Windows gives UTF-8, with an unpaired surrogate written as its own three bytes, so that a
// value that is not valid Unicode is not valid UTF-8 either.
std::optional<std::string> env_text(const char* name);

// The value as a path, taken as it stands (the bytes on Linux, the UTF-16 on Windows); none when
// the variable is unset.
std::optional<std::filesystem::path> env_path(const char* name);

} // namespace orvi::sys
