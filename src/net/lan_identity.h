#pragma once
// This machine's identity on the network: a display name and a random id made anew at each start.

#include <optional>
#include <string>

namespace orvi {

// COMPUTERNAME when set and valid UTF-8; else the host name; else "PC".
std::string lan_device_name();
// The rule behind lan_device_name, with the inputs given.
std::string device_name_from(const char *computer_name, const std::optional<std::string> &host_name);

// 64 bits in lower-case hex without leading zeros.
std::string make_device_id();

// The first n characters (scalar values of a lenient decoding).
std::string first_chars(std::string_view text, std::size_t n);

} // namespace orvi
