/*
 * Turns a ProcessStart description into a running child and hands its pid back to the caller, who
 * collects the end with the wait function below. Requests whose child must die with the parent go
 * through a hand-written fork and exec; the rest become posix_spawn attributes and file actions.
 * Both routes reset signals, set the group or session, place descriptors 0 to 2 and then close the
 * higher ones, so a change to one usually needs its twin in the other.
 */
#include "sys/linux/process_start.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvi::sys::linux_desktop {

namespace {

// The result points into the given strings, so they must outlive it and stay unmodified until the
// exec. The closing null ends the list: two strings give three pointers.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t attr{};
    posix_spawn_file_actions_t actions{};
};

// posix_spawn cannot ask for a parent-death signal: fork, set it up with async-signal-safe calls
// only (the other threads' locks may be held in the copy) and exec.
std::expected<pid_t, std::string> fork_ending_with_parent(const ProcessStart& start, char** argv, char** envp) {
    // Opened before the fork so that a failure can still be returned as a message.
    int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0)
        return std::unexpected(std::string(std::strerror(errno)));
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
        // Saved first because close may overwrite errno.
        int err = errno;
        ::close(null_fd);
        return std::unexpected(std::string(std::strerror(err)));
    }
    if (pid == 0) {
        if (start.group == ChildGroup::Session)
            ::setsid();
        else
            ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) // we ended before the signal was set up
            ::_exit(127);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        // Exec keeps ignored signals ignored, so each is reset here; the refusals for SIGKILL and
        // SIGSTOP don't matter. This precedes the unblocking below, or a pending signal could run
        // one of our handlers in the child.
        for (int sig = 1; sig < NSIG; ++sig)
            ::sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int fd = 0; fd < 3; ++fd) {
            const ChildStream& stream = start.standard[static_cast<std::size_t>(fd)];
            if (stream.kind == ChildStream::Kind::Null)
                ::dup2(null_fd, fd);
            else if (stream.kind == ChildStream::Kind::Descriptor)
                ::dup2(stream.fd, fd);
            else
                ::fcntl(fd, F_SETFD, 0);
        }
        ::close_range(3, ~0U, 0);
        ::execve(start.program.c_str(), argv, envp);
        ::_exit(127);
    }
    ::close(null_fd);
    // A failed exec is not reported here: the caller gets a pid and later sees exit code 127.
    return pid;
}

} // namespace

std::expected<pid_t, std::string> start_process(const ProcessStart& start) {
    if (start.parent_death == ParentDeath::Terminate) {
        if (start.program_fd >= 0)
            std::abort(); // a caller's fault: that path starts programs by their name only
        // The copies and pointer lists are built before the fork, since allocating in the child
        // could deadlock on a held lock.
        std::vector<std::string> args = start.argv;
        auto argv = c_strings(args);
        std::vector<std::string> env_strings = start.environment ? *start.environment : std::vector<std::string>{};
        auto envp = c_strings(env_strings);
        return fork_ending_with_parent(start, argv.data(), start.environment ? envp.data() : environ);
    }
    SpawnSetup setup;
    // What a fresh program expects, whatever our threads had set.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &all);
    // Attributes take effect only when their flag is set.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (start.group == ChildGroup::Session) {
        flags |= POSIX_SPAWN_SETSID;
    } else {
        // Group 0 means the child's own pid, so kill(-pid) reaches the whole group.
        posix_spawnattr_setpgroup(&setup.attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&setup.attr, flags);

    // File actions run in the order added. Ours adds none, leaving that descriptor as inherited.
    for (int fd = 0; fd < 3; ++fd) {
        const ChildStream& stream = start.standard[static_cast<std::size_t>(fd)];
        if (stream.kind == ChildStream::Kind::Null)
            posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                             0);
        else if (stream.kind == ChildStream::Kind::Descriptor)
            posix_spawn_file_actions_adddup2(&setup.actions, stream.fd, fd);
    }
    std::string program = start.program.native();
    int moved = -1; // a copy of program_fd above 3, closed below
    if (start.program_fd >= 0) {
        int fd = start.program_fd;
        // dup2 onto the same number would keep its close-on-exec flag, and the file would be
        // closed before the script's interpreter could open it.
        if (fd <= 3) {
            // Numbers 0 to 2 would also be overwritten by the stream actions above. Descriptor 3,
            // for example, is copied to 10 or higher, then duplicated back onto 3.
            moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
            if (moved < 0)
                return std::unexpected(std::string(std::strerror(errno)));
            fd = moved;
        }
        posix_spawn_file_actions_adddup2(&setup.actions, fd, 3);
        posix_spawn_file_actions_addclosefrom_np(&setup.actions, 4);
        program = "/proc/self/fd/3";
    } else {
        posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    }

    std::vector<std::string> args = start.argv;
    auto argv = c_strings(args);
    std::vector<std::string> env_strings;
    // Declared outside the branch so the pointers stay valid through the spawn.
    std::vector<char*> envp;
    if (start.environment) {
        env_strings = *start.environment;
        envp = c_strings(env_strings);
    }
    pid_t pid = -1;
    int err = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(),
                          start.environment ? envp.data() : environ);
    if (moved >= 0)
        ::close(moved);
    // posix_spawn returns its error number instead of setting errno.
    if (err != 0)
        return std::unexpected(std::string(std::strerror(err)));
    return pid;
}

// Returns the raw status for the WIFEXITED family: exit code 3 arrives as 768.
int wait_for_exit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace orvi::sys::linux_desktop
