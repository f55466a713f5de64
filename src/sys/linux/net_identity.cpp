/*
 * Asks the system for the host name, with failure or an empty name giving nullopt, and for the
 * process id.
 */
#include "sys/net_identity.h"

#include <climits>
#include <unistd.h>

namespace orvi::sys {

std::optional<std::string> host_name() {
    // Zeroed, with the last byte withheld from gethostname, so the text is always terminated.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return std::nullopt;
    return std::string(name);
}

std::uint64_t process_id() {
    return static_cast<std::uint64_t>(::getpid());
}

} // namespace orvi::sys
