/*
 * Starts children with fork and boils each wait status down to one int. run_process replaces the
 * child with another program, run_in_child calls a function inside it, and both block in
 * wait_child until that child ends.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace orvi::bench {

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int wait_child(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_process(const std::vector<std::string>& argv, ChildOutput output) {
    // Prepared before fork: the child only redirects and execs.
    std::vector<char*> args;
    // These pointers borrow the strings of argv, which stay alive until the child has replaced
    // itself.
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (output != ChildOutput::Kept) {
            int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            if (output == ChildOutput::AllNull)
                dup2(null, 2);
        }
        execvp(args[0], args.data());
        // Reached only when execvp fails; _exit skips flushing stdio buffers copied from the
        // parent.
        _exit(127);
    }
    return wait_child(pid);
}

int run_in_child(const std::function<bool()>& job) {
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
        _exit(job() ? 0 : 1);
    return wait_child(pid);
}

} // namespace orvi::bench
