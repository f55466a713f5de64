#include "sys/linux/detached_spawn.h"

#include "sys/linux/process_start.h"

#include <cstdlib>
#include <sys/stat.h>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvi::sys {

namespace {

std::string path_variable() {
    const char* v = std::getenv("PATH");
    return v ? std::string(v) : std::string();
}

} // namespace

std::filesystem::path find_on_path(const std::string& program) {
    if (program.empty() || program.find('/') != std::string::npos)
        return {};
    std::string path = path_variable();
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

} // namespace orvi::sys

namespace orvi::sys::linux_desktop {

namespace {

// In the child, before exec: what a fresh program expects, whatever our threads had set.
void reset_signals() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig)
        signal(sig, SIG_DFL);
}

} // namespace

void spawn_detached(const std::vector<DetachedCommand>& commands, bool fall_through) {
    if (commands.empty())
        return;
    // Everything the children need is prepared before fork: after it only async-signal-safe calls.
    std::vector<std::vector<char*>> argvs;
    for (const auto& command : commands) {
        std::vector<char*> argv;
        for (const auto& a : command.argv)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        argvs.push_back(std::move(argv));
    }
    std::size_t count = fall_through ? commands.size() : 1;

    // The intermediate child leads a new session and exits at once; it is reaped here, so the
    // program is adopted by init and outlives nothing of ours.
    pid_t child = fork();
    if (child < 0)
        return;
    if (child == 0) {
        setsid();
        pid_t runner = fork();
        if (runner != 0)
            _exit(0);
        reset_signals();
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        close_range(3, ~0U, 0);
        if (count == 1) {
            execve(commands[0].program.c_str(), argvs[0].data(), environ);
            _exit(127);
        }
        for (std::size_t i = 0; i < count; ++i) {
            pid_t tool = fork();
            if (tool == 0) {
                execve(commands[i].program.c_str(), argvs[i].data(), environ);
                _exit(127);
            }
            if (tool < 0)
                continue;
            int status = wait_for_exit(tool);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                break;
        }
        _exit(0);
    }
    wait_for_exit(child);
}

} // namespace orvi::sys::linux_desktop
