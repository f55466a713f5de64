#pragma once
// The one system call that the portable part of the socket classes needs.

#include <cstdint>

namespace orvi::sys::detail {

// Closes an owned socket handle (if any) and marks it empty; each system's socket file defines it.
void close_socket(std::intptr_t& handle);

} // namespace orvi::sys::detail
