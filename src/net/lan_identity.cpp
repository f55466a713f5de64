/*
 * Provides the name and the id under which this machine appears to its peers, and the shortening
 * applied to names and texts received from them.
 */
#include "net/lan_identity.h"

#include "base/utf8.h"
#include "sys/environment.h"
#include "sys/net_identity.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace orvi {

std::string device_name_from(const char *computer_name, const std::optional<std::string> &host_name) {
    if (computer_name && is_valid_utf8(computer_name))
        return computer_name;
    // Linux desktops rarely set COMPUTERNAME; the host name is the same idea there.
    if (host_name && !host_name->empty() && is_valid_utf8(*host_name))
        return *host_name;
    return "PC";
}

std::string lan_device_name() {
    std::optional<std::string> computer_name = sys::env_text("COMPUTERNAME");
    // The optional owns the characters behind the pointer and lives until the call has returned
    // its own copy.
    return device_name_from(computer_name ? computer_name->c_str() : nullptr, sys::host_name());
}

// Mixes process id, a clock interval, a heap address and the wall clock by xor, so a value of zero
// from one source leaves the others intact.
std::string make_device_id() {
    std::uint64_t id = sys::process_id();
    auto a = std::chrono::steady_clock::now();
    auto b = std::chrono::steady_clock::now();
    id ^= static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count());
    {
        auto probe = std::make_unique<std::uint8_t>(0);
        id ^=
            static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(probe.get())) * 0x9e3779b97f4a7c15ull;
    }
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    // A clock set before the epoch contributes nothing.
    id ^= nanos > 0 ? static_cast<std::uint64_t>(nanos) : 0;
    return fmt::format("{:x}", id);
}

std::string first_chars(std::string_view text, std::size_t n) {
    std::u32string scalars = decode_utf8(text);
    // Cuts between decoded characters, so no multi-byte sequence is split.
    if (scalars.size() > n)
        scalars.resize(n);
    return encode_utf8(scalars);
}

} // namespace orvi
