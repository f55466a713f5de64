#pragma once
// What the benchmarks share: wall-clock timing that keeps the least disturbed run, and child
// processes for the tools each one is measured against.

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvi::bench {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start);

// The fastest of `rounds` runs of `f`, in seconds: the machine is shared, and the fastest run is
// the one least disturbed by other work.
template <typename F> double best_seconds(int rounds, F f) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        f();
        best = std::min(best, seconds_since(start));
    }
    return best;
}

enum class ChildOutput {
    Kept,       // the child writes where we do
    OutputNull, // standard output to /dev/null
    AllNull,    // standard output and error to /dev/null
};

// The exit status of a child, -1 when it did not exit normally.
int wait_child(pid_t pid);

// Runs argv (the program looked up on PATH) and waits for it; its exit status, 127 when it could
// not start. Throws when no child can be made.
int run_process(const std::vector<std::string>& argv, ChildOutput output = ChildOutput::Kept);

// Runs `job` in a forked child of its own; 0 when it returned true.
int run_in_child(const std::function<bool()>& job);

} // namespace orvi::bench
