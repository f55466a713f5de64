#pragma once
// Starting desktop programs that outlive the request: a new session, stdio on /dev/null, no other
// inherited descriptors, default signal handling, and no zombie left behind.

#include <filesystem>
#include <string>
#include <vector>

namespace orvi::sys {

// The first executable file named `program` in the absolute folders of PATH, or empty.
std::filesystem::path find_on_path(const std::string& program);

} // namespace orvi::sys

namespace orvi::sys::linux_desktop {

struct DetachedCommand {
    std::filesystem::path program;  // absolute path of the executable
    std::vector<std::string> argv;  // argv[0] included
};

// Starts the first command; with `fall_through`, tries them in order until one exits with status 0.
// Never runs a shell. Returns once the intermediate child has been reaped (at once).
void spawn_detached(const std::vector<DetachedCommand>& commands, bool fall_through);

} // namespace orvi::sys::linux_desktop
