/*
 * Turns a tile number into a started program or an opened address, in two steps.
 * resolve_tool_launch only works out what would run, and launch_tool carries that out. Two numbers
 * become an address for shell_open, while the others select from a fixed table that is then
 * filtered by PATH. An unknown number, or one with no candidate installed, gives an empty launch,
 * and launch_tool then does nothing.
 */
#include "sys/launch.h"
#include "sys/desktop.h"
#include "sys/linux/detached_spawn.h"
#include "sys/linux/launch_candidates.h"
#include "sys/linux/xdg_dirs.h"

#include <pwd.h>
#include <unistd.h>

namespace orvi::sys {

namespace {

using Argv = std::vector<std::string>;

struct Candidates {
    std::vector<Argv> commands;
    bool fall_through_on_failure = false;
};

Candidates tile_candidates(int n) {
    switch (n) {
    case 1: // an area screenshot
        return {{{"gnome-screenshot", "-a"},
                 {"spectacle", "-r"},
                 {"xfce4-screenshooter", "-r"},
                 {"flameshot", "gui"}}};
    case 2: // a screen recorder, else the screenshot tool's interactive mode
        return {{{"kooha"},
                 {"simplescreenrecorder"},
                 {"peek"},
                 {"gnome-screenshot", "-i"},
                 {"spectacle"},
                 {"xfce4-screenshooter"},
                 {"flameshot", "launcher"}}};
    case 4:
        return {{{"gnome-calculator"}, {"kcalc"}, {"galculator"}, {"xcalc"}}};
    case 5:
        return {{{"gnome-system-monitor"}, {"plasma-systemmonitor"}, {"xfce4-taskmanager"}}};
    case 6:
        return {{{"gnome-control-center", "sound"}, {"pavucontrol"}}};
    case 8:
        // With both programs on PATH, a non-zero exit from loginctl leads on to xdg-screensaver.
        // The other cases leave the flag false.
        return {{{"loginctl", "lock-session"}, {"xdg-screensaver", "lock"}}, true};
    default:
        return {};
    }
}

// The account entry stands in when home_dir() has nothing, and "/" when there is no entry or it
// holds no directory.
std::filesystem::path home_or_account_dir() {
    if (auto home = linux_desktop::home_dir())
        return *home;
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

} // namespace

std::filesystem::path xdg_download_dir() {
    return linux_desktop::download_dir(home_or_account_dir());
}

ToolLaunch resolve_tool_launch(int n) {
    ToolLaunch launch;
    if (n == 3) {
        launch.open_target = xdg_download_dir().string();
        return launch;
    }
    if (n == 7) {
        launch.open_target = "trash:///";
        return launch;
    }
    Candidates candidates = tile_candidates(n);
    launch.fall_through_on_failure = candidates.fall_through_on_failure;
    // Filtering keeps the table's order: for tile 1 with only spectacle and flameshot installed,
    // both stay and spectacle is the one started.
    for (auto &command : candidates.commands)
        if (!find_on_path(command.front()).empty())
            launch.commands.push_back(std::move(command));
    return launch;
}

void launch_tool(int n) {
    ToolLaunch launch = resolve_tool_launch(n);
    if (!launch.open_target.empty()) {
        shell_open(launch.open_target);
        return;
    }
    std::vector<linux_desktop::DetachedCommand> commands;
    for (const auto &command : launch.commands)
        commands.push_back({find_on_path(command.front()), command});
    if (!commands.empty())
        linux_desktop::spawn_detached(commands, launch.fall_through_on_failure);
}

} // namespace orvi::sys
