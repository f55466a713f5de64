#pragma once
// Starting programs with posix_spawn: default signal handling, an empty signal mask, a process
// group or session as the caller asks, the standard descriptors as given and no other of ours.

#include <sys/types.h>

#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvi::sys::linux_desktop {

// What one of the child's standard descriptors is.
struct ChildStream {
    enum class Kind { Ours, Null, Descriptor };
    Kind kind = Kind::Null;
    int fd = -1; // for Descriptor: ours, duplicated onto the child's

    static ChildStream ours() { return {Kind::Ours, -1}; }
    static ChildStream null() { return {Kind::Null, -1}; }
    static ChildStream descriptor(int fd) { return {Kind::Descriptor, fd}; }
};

enum class ChildGroup {
    Own,     // a process group of its own, so that it can be stopped whole
    Session, // a session of its own, to outlive us
};

enum class ParentDeath {
    Ignore,    // the child lives on when we end
    Terminate, // the child gets SIGTERM when we end (killed, crashed)
};

struct ProcessStart {
    std::filesystem::path program; // absolute path of the executable
    std::vector<std::string> argv; // argv[0] included
    // The whole environment; none: ours.
    std::optional<std::vector<std::string>> environment;
    ChildGroup group = ChildGroup::Own;
    std::array<ChildStream, 3> standard; // standard input, output, error
    // With Terminate, the parent-death signal is tied to the thread that starts the child: that
    // thread must wait for the child (as a job thread does).
    ParentDeath parent_death = ParentDeath::Ignore;
    // When set, `program` is only the name shown: what starts is this open file of ours, given to
    // the child as descriptor 3 and started as /proc/self/fd/3 (a script reads itself through
    // that name), so the file that runs is the one that was opened, whatever its name holds later.
    // Only with ParentDeath::Ignore.
    int program_fd = -1;
};

// The child's process id, or the system's message. Never runs a shell.
std::expected<pid_t, std::string> start_process(const ProcessStart& start);

// Waits for the child's end (through interrupted waits); its wait status.
int wait_for_exit(pid_t pid);

} // namespace orvi::sys::linux_desktop
