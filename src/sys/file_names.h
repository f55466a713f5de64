#pragma once
// The rules this system's file names follow, for names and paths that come from outside.

#include "base/file_name_rules.h"

#include <cstddef>

namespace orvi::sys {

NameRules native_name_rules();

// The longest name a folder entry can have, counted as name_length does for native_name_rules().
inline constexpr std::size_t max_name_length = 255;

} // namespace orvi::sys
