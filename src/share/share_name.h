#pragma once
// The file name a received share is saved under. The name comes from whoever made the blob, so
// it is cleaned until it can only name a file directly inside the received-files folder.

#include "sys/file_names.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvi {

inline constexpr std::size_t share_name_max_chars = 150;
// What a part file's name ends in, in place of the saved name's extension.
inline constexpr std::string_view part_ending = ".orvipart";

// Separators, reserved characters and control characters become '_'; white space (the Unicode
// White_Space property) and dots are trimmed from both ends until neither is left there; an empty
// result is "file"; the rest is cut to 150 characters, and trimmed again (a cut may end on a blank or a dot). By the Windows
// rules a name that Windows maps to a device ("CON", "nul.txt", "COM¹.pdf") gets a '_' in front.
// Invalid UTF-8 is read leniently. The result is always a plain name by the given rules.
std::string sanitize_share_name(std::string_view name, NameRules rules = sys::native_name_rules());

// The n-th name tried for saving a share named `name` (a sanitised name): the name itself, then
// "{stem} ({n}){extension}" for n = 1, 2, … The stem and the extension split at the last dot.
// When the file system's limit for one name (sys::max_name_length, counted by the given rules)
// would be passed by the name or by its part file name (the extension replaced by ".orvipart"),
// the stem is cut on a character boundary and the extension kept.
std::string share_saved_name(std::string_view name, std::uint64_t n, NameRules rules = sys::native_name_rules());

} // namespace orvi
