#include "sys/launch.h"
#include "sys/desktop.h"
#include "sys/linux/launch_candidates.h"
#include "sys/linux/xdg_dirs.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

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
        return {{{"loginctl", "lock-session"}, {"xdg-screensaver", "lock"}}, true};
    default:
        return {};
    }
}

std::string env_text(const char *name) {
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::filesystem::path home_dir() {
    std::string home = env_text("HOME");
    if (!home.empty())
        return home;
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

// Starts argv in a new session with stdio on /dev/null, detached: the intermediate child exits at
// once and is reaped here, so no zombie is left and the tool outlives nothing of ours.
void spawn_detached(const std::vector<Argv> &commands, bool fall_through) {
    // Everything the children need is prepared before fork: after it only async-signal-safe calls.
    std::vector<std::string> paths;
    std::vector<std::vector<char *>> argvs;
    for (const auto &command : commands) {
        paths.push_back(find_on_path(command.front()).string());
        std::vector<char *> argv;
        for (const auto &a : command)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        argvs.push_back(std::move(argv));
    }
    std::size_t count = fall_through ? commands.size() : 1;

    pid_t child = fork();
    if (child < 0)
        return;
    if (child == 0) {
        setsid();
        pid_t runner = fork();
        if (runner != 0)
            _exit(0);
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        close_range(3, ~0U, 0);
        if (count == 1) {
            execve(paths[0].c_str(), argvs[0].data(), environ);
            _exit(127);
        }
        for (std::size_t i = 0; i < count; ++i) {
            pid_t tool = fork();
            if (tool == 0) {
                execve(paths[i].c_str(), argvs[i].data(), environ);
                _exit(127);
            }
            if (tool < 0)
                continue;
            int status = 0;
            while (waitpid(tool, &status, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                break;
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

std::filesystem::path find_on_path(const std::string &program) {
    if (program.empty() || program.find('/') != std::string::npos)
        return {};
    std::string path = env_text("PATH");
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        std::string dir = path.substr(start, end - start);
        start = end + 1;
        // An empty entry would mean the current folder: never run a program from wherever we are.
        if (dir.empty() || dir.front() != '/')
            continue;
        std::filesystem::path candidate = std::filesystem::path(dir) / program;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::filesystem::path xdg_download_dir() {
    std::filesystem::path home = home_dir();
    std::filesystem::path config = linux_desktop::base_dir("XDG_CONFIG_HOME", ".config", home);
    return linux_desktop::user_dir(config, "XDG_DOWNLOAD_DIR", home).value_or(home / "Downloads");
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
    if (launch.commands.empty())
        return;
    spawn_detached(launch.commands, launch.fall_through_on_failure);
}

} // namespace orvi::sys
