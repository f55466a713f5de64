#pragma once
// What identifies this machine and process on the local network.

#include <cstdint>
#include <optional>
#include <string>

namespace orvi::sys {

// The machine's host name, when the system reports one.
std::optional<std::string> host_name();

std::uint64_t process_id();

} // namespace orvi::sys
