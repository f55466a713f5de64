#pragma once
// The file name a received share is saved under. The name comes from whoever made the blob, so
// it is cleaned until it can only name a file directly inside the received-files folder.

#include "sys/file_names.h"

#include <string>
#include <string_view>

namespace orvi {

inline constexpr std::size_t share_name_max_chars = 150;
// Linux file systems take names of up to 255 bytes. The saved name may still gain a counter
// (" (12)") and its part file the ending ".orvipart", so the name itself keeps room for both.
inline constexpr std::size_t share_name_max_bytes = 230;

// Separators, reserved characters and control characters become '_'; white space (the Unicode
// White_Space property) and dots are trimmed from both ends until neither is left there; an empty
// result is "file"; the rest is cut to 150 characters and then to 230 bytes of UTF-8, both on
// character boundaries, and trimmed again (a cut may end on a blank or a dot). By the Windows
// rules a name that Windows maps to a device ("CON", "nul.txt", "COM¹.pdf") gets a '_' in front.
// Invalid UTF-8 is read leniently. The result is always a plain name by the given rules.
std::string sanitize_share_name(std::string_view name, NameRules rules = sys::native_name_rules());

} // namespace orvi
