#include "support/process.h"

#include "support/temp_dir.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orvi::testing {

namespace {

// Changes go over a copy of the current environment, so this process's own variables stay as they
// are. With HOME=/a and LANG=C, removing HOME and setting DISPLAY to :5 gives DISPLAY=:5 and
// LANG=C.
std::vector<std::string> child_environment(const EnvChanges& changes) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [key, value] : changes) {
        if (value)
            env[key] = *value;
        else
            env.erase(key);
    }
    std::vector<std::string> out;
    for (const auto& [key, value] : env)
        out.push_back(key + "=" + value);
    return out;
}

// fork + execvpe with the given descriptors for 0, 1, 2; the child leads its own process group, and
// the kernel ends it when the test process goes, also when the test is killed (a time-out) or
// crashes. The signal follows the thread that forks: run() waits on its own thread, and every
// ChildProcess is made by the test's main thread.
pid_t spawn(const std::vector<std::string>& argv, const EnvChanges& changes, int in_fd, int out_fd, int err_fd) {
    std::vector<std::string> env = child_environment(changes);
    std::vector<char*> cargv, cenv;
    for (const auto& a : argv)
        cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    for (const auto& e : env)
        cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            _exit(127); // the test went before the signal was set
        ::dup2(in_fd, 0);
        ::dup2(out_fd, 1);
        ::dup2(err_fd, 2);
        ::execvpe(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
    ::setpgid(pid, pid);
    return pid;
}

int decode_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

} // namespace

bool have_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string paths(path);
    std::size_t start = 0;
    // The <= lets an empty last entry count: for "/bin:" the second round starts at 5, the
    // string's length, and tries the bare name in the current folder.
    while (start <= paths.size()) {
        auto end = paths.find(':', start);
        if (end == std::string::npos)
            end = paths.size();
        std::filesystem::path candidate = std::filesystem::path(paths.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::vector<std::string> without_network(std::vector<std::string> argv) {
    std::vector<std::string> command{"unshare", "--net"};
    // Without root a user namespace gives the right to make the network namespace.
    if (::geteuid() != 0)
        command.push_back("--map-root-user");
    command.push_back("--");
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

RunResult run(const std::vector<std::string>& argv, const EnvChanges& env, std::chrono::milliseconds timeout,
              const std::string& input) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (::pipe2(in_pipe, O_CLOEXEC) || ::pipe2(out_pipe, O_CLOEXEC) || ::pipe2(err_pipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    pid_t pid = spawn(argv, env, in_pipe[0], out_pipe[1], err_pipe[1]);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // Input is written from its own thread, because a child that fills its output pipe before
    // reading all its input would otherwise block against this function. SIGPIPE is ignored
    // process-wide, so a child that stops reading makes write fail and ends the loop instead of
    // killing the test.
    std::thread feeder([fd = in_pipe[1], input] {
        std::size_t done = 0;
        std::signal(SIGPIPE, SIG_IGN);
        while (done < input.size()) {
            auto n = ::write(fd, input.data() + done, input.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
    RunResult result;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_fds = 2;
    char buffer[65536];
    while (open_fds > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            ::kill(-pid, SIGKILL);
            break;
        }
        int r = ::poll(fds, 2, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // A hang-up can arrive with data still in the pipe, so only a read of 0 or an error
            // closes this end. The -1 stored afterwards makes poll skip the entry.
            auto n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
                continue;
            }
            (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0)
            ::close(f.fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    feeder.join();
    result.exit_code = result.timed_out ? -1 : decode_status(status);
    return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const EnvChanges& env) {
    std::string base = (std::filesystem::temp_directory_path() / "orvi-child-XXXXXX").string();
    if (!::mkdtemp(base.data()))
        throw std::runtime_error("mkdtemp failed");
    m_out_path = base + "/out";
    m_err_path = base + "/err";
    int in_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out_fd = ::open(m_out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err_fd = ::open(m_err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_pid = spawn(argv, env, in_fd, out_fd, err_fd);
    ::close(in_fd);
    ::close(out_fd);
    ::close(err_fd);
}

ChildProcess::~ChildProcess() {
    terminate();
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(m_out_path).parent_path(), ec);
}

// The leader's exit is noted without reaping it: as long as it stays a zombie its id cannot be
// given to a new process, so terminate() can still signal what is left of its group.
std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
    if (m_status)
        return m_status;
    auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == m_pid) {
            m_status = info.si_code == CLD_EXITED ? info.si_status : -1;
            return m_status;
        }
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool ChildProcess::running() { return !wait_for(std::chrono::milliseconds(0)).has_value(); }

void ChildProcess::terminate() {
    if (m_pid <= 0 || m_reaped)
        return;
    if (!m_status) {
        ::kill(-m_pid, SIGTERM);
        wait_for(std::chrono::seconds(2));
    }
    // Whatever is left of the group goes too: the leader if it did not end, and what it started in
    // its group and left behind (a host started beside the program, a helper of a helper).
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    if (!m_status)
        m_status = decode_status(status);
    m_reaped = true;
}

std::string ChildProcess::out() const {
    try {
        return read_file(m_out_path);
    } catch (...) {
        return {};
    }
}

std::string ChildProcess::err() const {
    try {
        return read_file(m_err_path);
    } catch (...) {
        return {};
    }
}

} // namespace orvi::testing
