#pragma once
// Child processes for tests: real clients (xclip, xdotool, qpdf, …) and the program itself.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvi::testing {

struct RunResult {
    int exit_code = -1;      // -1 when it did not exit normally (signal or time-out)
    bool timed_out = false;
    std::string out;         // standard output
    std::string err;         // standard error
};

// Environment changes for a child: a value sets, std::nullopt removes.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// Runs argv (argv[0] looked up on PATH) to the end, with stdin from /dev/null or `input`.
RunResult run(const std::vector<std::string>& argv, const EnvChanges& env = {},
              std::chrono::milliseconds timeout = std::chrono::seconds(60), const std::string& input = {});

// True when the program is on PATH.
bool have_program(const std::string& name);

// The command that runs argv in a network namespace of its own, which has only a loopback device:
// the island's LAN discovery then cannot reach any network outside this machine's tests. X and
// D-Bus still work there, through their socket files.
std::vector<std::string> without_network(std::vector<std::string> argv);

// A long-running child, killed with its whole process group when the object goes (also what it left
// in the group after it exited itself).
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const EnvChanges& env = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // Waits for the exit; the exit code, or nullopt on time-out (the child keeps running).
    std::optional<int> wait_for(std::chrono::milliseconds timeout);
    bool running();
    void terminate(); // SIGTERM, then SIGKILL to the group after 2 s or once the leader ended
    // Output captured so far (stdout and stderr go to files in a private folder).
    std::string out() const;
    std::string err() const;

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
    bool m_reaped = false;
    std::string m_out_path, m_err_path;
};

// Polls `condition` every 20 ms until it holds or the time is up.
template <typename F> bool wait_until(F condition, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        struct timespec ts{0, 20'000'000};
        nanosleep(&ts, nullptr);
    }
}

} // namespace orvi::testing
