#pragma once
// The part of read_input_file that is the same on every system: reading an opened file whole,
// within the limit, over the system's read call.

#include "sys/files.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace orvi::sys::detail {

// Bytes read into dest (up to n), 0 at the end of the file, or the system's message.
using ReadSomeBytes = std::function<std::expected<std::size_t, std::string>(char* dest, std::size_t n)>;

// The whole file, whose size the system gave as `size` when it was opened; a file that has grown
// past `max_bytes` since then is TooLarge, as is one whose buffer cannot be allocated.
InputResult read_opened_input(std::uint64_t size, std::uint64_t max_bytes, const ReadSomeBytes& read_some);

} // namespace orvi::sys::detail
