#pragma once
// Locating the system's font files.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace orvi::sys {

enum class FontWeight : unsigned char { Regular, Bold };

// The file of the first family in `families` that is installed in `weight`, or none.
// A family counts only when the system really has it, not a substitute for it.
std::optional<std::filesystem::path> find_font_file(std::span<const std::string_view> families,
                                                    FontWeight weight);

} // namespace orvi::sys
