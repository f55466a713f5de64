#pragma once
// How the Linux build carries out the quick-launch tiles: each tile maps to the desktop's own tool,
// tried in order among the programs found on PATH, or to a folder or address opened with the
// desktop's default handler.

#include "sys/linux/detached_spawn.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvi::sys {

struct ToolLaunch {
    // Programs with their arguments, found on PATH, in the order they are tried.
    std::vector<std::vector<std::string>> commands;
    // true: stop at the first that exits with status 0 (used for the lock, whose first candidate
    // fails outside a login session); false: start the first one only.
    bool fall_through_on_failure = false;
    // Set instead of commands: a folder or address for shell_open.
    std::string open_target;
};

// What tile n would run right now, given PATH and the user's folders. Empty for other numbers.
ToolLaunch resolve_tool_launch(int n);

// The user's download folder: XDG_DOWNLOAD_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME/Downloads.
std::filesystem::path xdg_download_dir();

} // namespace orvi::sys
