#pragma once
// The file lists of the freedesktop clipboard formats read as local paths.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvi::sys {

// The local paths of a text/uri-list (comments and other schemes or hosts left out), in order.
std::vector<std::string> paths_from_uri_list(std::string_view text);
// The same for x-special/gnome-copied-files: "copy" or "cut", then one URI per line.
std::vector<std::string> paths_from_gnome_copied_files(std::string_view text);

} // namespace orvi::sys
