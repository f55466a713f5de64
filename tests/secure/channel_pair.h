/*
 * Turns two connected TCP streams into a pair of ready SecureChannels by running lan_handshake on
 * each. One end gets its own thread because each end blocks until the other's hello arrives.
 * Failures are thrown, since gtest's ASSERT macros need a void function.
 */
#pragma once
// Two ends of one secure connection, for tests: the handshake runs on both ends at once.

#include "secure/handshake.h"

#include <gtest/gtest.h>

#include <future>
#include <utility>

namespace orvi::testing {

inline std::pair<SecureChannel, SecureChannel> handshake_both(sys::TcpStream initiator,
                                                              sys::TcpStream responder) {
    auto other = std::async(std::launch::async, [&] { return lan_handshake(std::move(responder), false); });
    auto first = lan_handshake(std::move(initiator), true);
    auto second = other.get();
    if (!first || !second)
        throw std::runtime_error("handshake failed: " + (first ? second.error() : first.error()));
    return {std::move(*first), std::move(*second)};
}

inline std::pair<SecureChannel, SecureChannel> channel_pair() {
    auto ends = sys::stream_pair_for_testing();
    if (!ends)
        throw std::runtime_error(ends.error());
    return handshake_both(std::move(ends->first), std::move(ends->second));
}

// The span borrows the string's bytes, so a temporary argument lasts only until the end of the
// calling statement.
inline std::span<const std::uint8_t> bytes_of(const std::string &s) {
    return {reinterpret_cast<const std::uint8_t *>(s.data()), s.size()};
}

} // namespace orvi::testing
