// The parts of the socket classes that are the same on every system: ownership of the handle and
// reading a whole buffer over read_some().

#include "sys/sockets.h"

#include "sys/socket_handle.h"

#include <utility>

namespace orvi::sys {

namespace {

void take_handle(std::intptr_t& mine, std::intptr_t& theirs) {
    detail::close_socket(mine);
    mine = std::exchange(theirs, -1);
}

} // namespace

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
    if (this != &other)
        take_handle(m_handle, other.m_handle);
    return *this;
}

TcpStream::~TcpStream() {
    detail::close_socket(m_handle);
}

IoResult<void> TcpStream::read_exact(std::span<std::uint8_t> dest) {
    while (!dest.empty()) {
        auto n = read_some(dest);
        if (!n)
            return std::unexpected(n.error());
        if (*n == 0)
            return std::unexpected(connection_closed_text);
        dest = dest.subspan(*n);
    }
    return {};
}

TcpListener& TcpListener::operator=(TcpListener&& other) noexcept {
    if (this != &other)
        take_handle(m_handle, other.m_handle);
    return *this;
}

TcpListener::~TcpListener() {
    detail::close_socket(m_handle);
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other)
        take_handle(m_handle, other.m_handle);
    return *this;
}

UdpSocket::~UdpSocket() {
    detail::close_socket(m_handle);
}

} // namespace orvi::sys
