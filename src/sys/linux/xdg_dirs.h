#pragma once
// The XDG base and user folders, read the way the freedesktop specifications say.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvi::sys::linux_desktop {

// $HOME when set and not empty.
std::optional<std::filesystem::path> home_dir();
// $XDG_CONFIG_HOME when absolute (a relative value is ignored), else $HOME/.config.
std::optional<std::filesystem::path> config_home();

// The value of `key` (for example "XDG_DOWNLOAD_DIR") in the text of a user-dirs.dirs file, with
// "$HOME" at its start expanded; none when missing or not of the two allowed forms.
std::optional<std::filesystem::path> user_dir_from(std::string_view dirs_file, std::string_view key,
                                                   const std::filesystem::path& home);

} // namespace orvi::sys::linux_desktop
