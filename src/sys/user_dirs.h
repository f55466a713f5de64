#pragma once
// The per-user folders the program keeps its own files in.

#include <filesystem>

namespace orvi::sys {

// The folder for the user's configuration files: $XDG_CONFIG_HOME when absolute, else $HOME/.config
// (Windows: %APPDATA%), else "." so that the files go below the process's current folder. Empty
// variables count as unset. Touches nothing.
std::filesystem::path config_dir();

// The folder for the user's private program data: $XDG_DATA_HOME when absolute, else
// $HOME/.local/share (Windows: %APPDATA%), else ".". Touches nothing.
std::filesystem::path data_dir();

} // namespace orvi::sys
