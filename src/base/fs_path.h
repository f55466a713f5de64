#pragma once
// Conversions between UTF-8 text and file-system paths, the same on every platform.

#include <filesystem>
#include <string>
#include <string_view>

namespace orvi {

std::filesystem::path path_from_utf8(std::string_view text);
// The path as UTF-8 text, decoded leniently.
std::string path_to_utf8(const std::filesystem::path& path);

} // namespace orvi
