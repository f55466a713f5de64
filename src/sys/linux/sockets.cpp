/*
 * Blocking TCP and UDP sockets over the POSIX calls, with failures returned as the system's
 * message text. Addresses go through detail::to_sockaddr and detail::from_sockaddr, and the
 * objects hold a descriptor as an integer handle, negative when there is none. Connecting is the
 * one step done in non-blocking mode, to bound its duration; later waits are bounded by the
 * receive time-out, if one is set. Stream reads and writes, accepts and datagram receives start
 * again when a signal interrupts them.
 */
#include "sys/sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <system_error>

// After the system headers: it names their address records.
#include "sys/socket_address_records.h"
#include "sys/socket_handle.h"

namespace orvi::sys {

namespace {

std::string os_error(int err) {
    // A receive time-out reports EAGAIN, whose text ("Resource temporarily unavailable") misleads.
    if (err == EAGAIN || err == EWOULDBLOCK)
        err = ETIMEDOUT;
    return std::system_category().message(err);
}

// Reads errno, so it has to be called right after the failed call, before anything else can change
// it.
std::unexpected<std::string> last_error() {
    return std::unexpected(os_error(errno));
}

int fd_of(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// Splits the time into whole seconds and microseconds: 1500 ms becomes 1 s and 500000 us. Zero
// means no time-out to the kernel, so reads then wait without limit.
IoResult<void> set_timeout(std::intptr_t handle, std::chrono::milliseconds timeout) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    if (::setsockopt(fd_of(handle), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
        return last_error();
    return {};
}

// Asks the kernel for the bound address, which gives the real port even when the caller bound to
// port 0. A result of 0 means that the port could not be read.
std::uint16_t port_of(std::intptr_t handle) {
    sockaddr_storage storage{};
    socklen_t len = sizeof storage;
    if (::getsockname(fd_of(handle), reinterpret_cast<sockaddr*>(&storage), &len) != 0)
        return 0;
    auto address = detail::from_sockaddr(storage);
    return address ? address->port : 0;
}

} // namespace

// Resets the handle to -1, so a second call does nothing and cannot close a descriptor number that
// has since been reused.
void detail::close_socket(std::intptr_t& handle) {
    if (handle >= 0)
        ::close(static_cast<int>(handle));
    handle = -1;
}

std::string ip_to_text(const IpAddress& ip) {
    return detail::format_ip(ip);
}

std::optional<IpAddress> ip_from_text(const std::string& text) {
    return detail::parse_ip(text);
}

// ---- TcpStream

IoResult<TcpStream> TcpStream::connect(const SocketAddress& to, std::chrono::milliseconds timeout) {
    sockaddr_storage storage;
    socklen_t len = detail::to_sockaddr(to, storage);
    // Non-blocking from the start, so that connect returns at once and poll below can limit the
    // wait.
    int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return last_error();
    TcpStream stream(fd);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), len) != 0) {
        if (errno != EINPROGRESS)
            return last_error();
        pollfd pfd{fd, POLLOUT, 0};
        // A fixed end time keeps interruptions from extending the wait: with 5000 ms allowed and a
        // signal after 2000, the next poll gets about 3000.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Clamped at zero because poll takes a negative time as waiting forever.
            int ready = ::poll(&pfd, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return last_error();
            if (ready == 0)
                return std::unexpected(os_error(ETIMEDOUT));
            break;
        }
        // A socket also becomes writable when the connection attempt fails, so poll alone does not
        // prove success; SO_ERROR holds the outcome, 0 when connected.
        int err = 0;
        socklen_t err_len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &err_len) != 0)
            return last_error();
        if (err != 0)
            return std::unexpected(os_error(err));
    }
    // Back to blocking mode: otherwise read_some would fail at once when no data is waiting, and
    // the receive time-out would have no effect.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return last_error();
    return stream;
}

IoResult<void> TcpStream::set_read_timeout(std::chrono::milliseconds timeout) {
    return set_timeout(m_handle, timeout);
}

// Returns as soon as some bytes are there, possibly fewer than dest holds. For a non-empty dest, 0
// means that the peer has finished sending.
IoResult<std::size_t> TcpStream::read_some(std::span<std::uint8_t> dest) {
    if (dest.empty())
        return 0;
    while (true) {
        ssize_t n = ::recv(fd_of(m_handle), dest.data(), dest.size(), 0);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return last_error();
    }
}

// send may take only part of the bytes, so the loop goes on with the rest: if 4 of 10 are taken,
// the next round offers 6. After an error, an unknown part may already have gone out.
IoResult<void> TcpStream::write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE that would by default end the process.
        ssize_t n = ::send(fd_of(m_handle), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return last_error();
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

// The new descriptor refers to the same socket: a read time-out or shutdown through one affects
// both, but each has to be closed separately.
IoResult<TcpStream> TcpStream::duplicate() const {
    int fd = ::fcntl(fd_of(m_handle), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return last_error();
    return TcpStream(fd);
}

std::optional<SocketAddress> TcpStream::peer_address() const {
    sockaddr_storage storage{};
    socklen_t len = sizeof storage;
    if (::getpeername(fd_of(m_handle), reinterpret_cast<sockaddr*>(&storage), &len) != 0)
        return std::nullopt;
    return detail::from_sockaddr(storage);
}

// Ends both directions but leaves the descriptor open, so a read blocked in another thread wakes
// up and the number cannot be reused under it.
void TcpStream::shutdown() {
    if (m_handle >= 0)
        ::shutdown(fd_of(m_handle), SHUT_RDWR);
}

// Both ends are already connected Unix-domain sockets, so no port or listener is involved.
IoResult<std::pair<TcpStream, TcpStream>> stream_pair_for_testing() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return last_error();
    return std::pair<TcpStream, TcpStream>(TcpStream(fds[0]), TcpStream(fds[1]));
}

// ---- TcpListener

IoResult<TcpListener> TcpListener::bind(const SocketAddress& at, int backlog) {
    sockaddr_storage storage;
    socklen_t len = detail::to_sockaddr(at, storage);
    int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return last_error();
    TcpListener listener;
    listener.m_handle = fd;
    // Lets a restarted copy bind again while old connections linger in TIME_WAIT; unlike
    // SO_REUSEPORT it does not let a second live listener share the port.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), len) != 0 || ::listen(fd, backlog) != 0)
        return last_error();
    return listener;
}

IoResult<TcpStream> TcpListener::accept() {
    while (true) {
        // Accepted sockets do not inherit close-on-exec from the listener, so the flag is asked
        // for here.
        int fd = ::accept4(fd_of(m_handle), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            return TcpStream(fd);
        if (errno != EINTR)
            return last_error();
    }
}

std::uint16_t TcpListener::local_port() const {
    return port_of(m_handle);
}

// ---- UdpSocket

IoResult<UdpSocket> UdpSocket::bind(const SocketAddress& at) {
    sockaddr_storage storage;
    socklen_t len = detail::to_sockaddr(at, storage);
    int fd = ::socket(storage.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return last_error();
    UdpSocket socket;
    socket.m_handle = fd;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), len) != 0)
        return last_error();
    return socket;
}

IoResult<void> UdpSocket::set_broadcast(bool on) {
    int value = on ? 1 : 0;
    if (::setsockopt(fd_of(m_handle), SOL_SOCKET, SO_BROADCAST, &value, sizeof value) != 0)
        return last_error();
    return {};
}

IoResult<void> UdpSocket::set_read_timeout(std::chrono::milliseconds timeout) {
    return set_timeout(m_handle, timeout);
}

// Sends the bytes as a single datagram: it goes whole or fails, so no loop over a remainder is
// needed as in write_all.
IoResult<void> UdpSocket::send_to(std::span<const std::uint8_t> bytes, const SocketAddress& to) {
    sockaddr_storage storage;
    socklen_t len = detail::to_sockaddr(to, storage);
    if (::sendto(fd_of(m_handle), bytes.data(), bytes.size(), MSG_NOSIGNAL,
                 reinterpret_cast<sockaddr*>(&storage), len) < 0)
        return last_error();
    return {};
}

// Takes one datagram per call. recvmsg is used because its flags tell whether the datagram was
// cut: 1500 bytes arriving in a 1024-byte buffer give size 1024 and truncated true, and the
// remaining 476 are lost.
IoResult<Datagram> UdpSocket::recv_from(std::span<std::uint8_t> buffer) {
    while (true) {
        // Set up afresh in each round, since recvmsg writes the sender's address and its length
        // into these records.
        sockaddr_storage storage{};
        iovec iov{buffer.data(), buffer.size()};
        msghdr msg{};
        msg.msg_name = &storage;
        msg.msg_namelen = sizeof storage;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        ssize_t n = ::recvmsg(fd_of(m_handle), &msg, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return last_error();
        }
        Datagram datagram;
        datagram.size = static_cast<std::size_t>(n);
        datagram.truncated = (msg.msg_flags & MSG_TRUNC) != 0;
        if (auto from = detail::from_sockaddr(storage))
            datagram.from = *from;
        return datagram;
    }
}

std::uint16_t UdpSocket::local_port() const {
    return port_of(m_handle);
}

} // namespace orvi::sys
