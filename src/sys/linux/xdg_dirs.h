#pragma once
// The XDG base and user folders, read by the freedesktop base-directory and user-dirs rules.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvi::sys::linux_desktop {

// Every rule here treats an empty variable as unset, and ignores a relative base folder as the
// base-directory rules ask.

// $HOME when set and not empty.
std::optional<std::filesystem::path> home_dir();

// $`variable` when absolute, else `home` / `below_home`.
std::filesystem::path base_dir(const char* variable, std::string_view below_home,
                               const std::filesystem::path& home);
// $XDG_CONFIG_HOME when absolute, else $HOME/.config; none without either.
std::optional<std::filesystem::path> config_home();
// $XDG_DATA_HOME when absolute, else $HOME/.local/share; none without either.
std::optional<std::filesystem::path> data_home();

// The value of `key` (for example "XDG_DOWNLOAD_DIR") in the text of a user-dirs.dirs file, with
// "$HOME" at its start expanded; none when missing or not of the two allowed forms.
std::optional<std::filesystem::path> user_dir_from(std::string_view dirs_file, std::string_view key,
                                                   const std::filesystem::path& home);
// The same, read from `config` / "user-dirs.dirs"; none when the file cannot be read.
std::optional<std::filesystem::path> user_dir(const std::filesystem::path& config, std::string_view key,
                                              const std::filesystem::path& home);

// The user's download folder for a given home: XDG_DOWNLOAD_DIR of the user-dirs file in the
// config folder, else `home` / "Downloads".
std::filesystem::path download_dir(const std::filesystem::path& home);

} // namespace orvi::sys::linux_desktop
