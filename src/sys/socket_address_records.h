#pragma once
// Conversion between SocketAddress and the socket API's address records and text forms, for the Linux and
// Win32 socket files: both systems lay out sockaddr_in and sockaddr_in6 alike and differ only in the headers
// that declare them. Include this after the system's socket headers; it names their records but includes none
// itself.

#include "sys/sockets.h"

#include <cstring>
#include <optional>
#include <string>

namespace orvi::sys::detail {

// Fills `storage` and gives the length of the record in it.
template <typename Storage> int to_sockaddr(const SocketAddress& address, Storage& storage) {
    std::memset(&storage, 0, sizeof storage);
    if (address.ip.v6) {
        auto* sa = reinterpret_cast<sockaddr_in6*>(&storage);
        sa->sin6_family = AF_INET6;
        sa->sin6_port = htons(address.port);
        std::memcpy(&sa->sin6_addr, address.ip.bytes.data(), 16);
        return sizeof(sockaddr_in6);
    }
    auto* sa = reinterpret_cast<sockaddr_in*>(&storage);
    sa->sin_family = AF_INET;
    sa->sin_port = htons(address.port);
    std::memcpy(&sa->sin_addr, address.ip.bytes.data(), 4);
    return sizeof(sockaddr_in);
}

template <typename Storage> std::optional<SocketAddress> from_sockaddr(const Storage& storage) {
    SocketAddress out;
    if (storage.ss_family == AF_INET) {
        const auto* sa = reinterpret_cast<const sockaddr_in*>(&storage);
        std::memcpy(out.ip.bytes.data(), &sa->sin_addr, 4);
        out.port = ntohs(sa->sin_port);
        return out;
    }
    if (storage.ss_family == AF_INET6) {
        const auto* sa = reinterpret_cast<const sockaddr_in6*>(&storage);
        out.ip.v6 = true;
        std::memcpy(out.ip.bytes.data(), &sa->sin6_addr, 16);
        out.port = ntohs(sa->sin6_port);
        return out;
    }
    return std::nullopt;
}

// Dotted decimal and the short IPv6 form, through the system's inet_ntop and inet_pton.
inline std::string format_ip(const IpAddress& ip) {
    char text[INET6_ADDRSTRLEN] = {};
    if (!::inet_ntop(ip.v6 ? AF_INET6 : AF_INET, ip.bytes.data(), text, sizeof text))
        return {};
    return text;
}

inline std::optional<IpAddress> parse_ip(const std::string& text) {
    IpAddress ip;
    if (::inet_pton(AF_INET, text.c_str(), ip.bytes.data()) == 1)
        return ip;
    ip.v6 = true;
    if (::inet_pton(AF_INET6, text.c_str(), ip.bytes.data()) == 1)
        return ip;
    return std::nullopt;
}

} // namespace orvi::sys::detail
