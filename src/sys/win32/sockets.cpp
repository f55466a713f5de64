#include "sys/sockets.h"

#include "sys/win32/wide.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <mutex>

// After the system headers: it names their address records.
#include "sys/socket_address_records.h"
#include "sys/socket_handle.h"

namespace orvi::sys {

namespace {

// Winsock is started once for the process and never stopped: sockets live until the process ends.
void ensure_winsock() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

std::unexpected<std::string> socket_error(int code) {
    return std::unexpected(win32::error_text(static_cast<DWORD>(code)));
}

std::unexpected<std::string> last_error() {
    return socket_error(WSAGetLastError());
}

SOCKET sock_of(std::intptr_t handle) {
    return static_cast<SOCKET>(handle);
}

// A new socket as the portable handle; -1 on failure. INVALID_SOCKET is ~0, which is -1 here.
std::intptr_t new_socket(int family, int type, int protocol) {
    ensure_winsock();
    SOCKET s =
        ::WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    return s == INVALID_SOCKET ? -1 : static_cast<std::intptr_t>(s);
}

IoResult<void> set_timeout(std::intptr_t handle, std::chrono::milliseconds timeout) {
    // Winsock takes the receive time-out as a DWORD of milliseconds; 0 means none.
    DWORD ms = static_cast<DWORD>(std::max<std::int64_t>(timeout.count(), 0));
    if (::setsockopt(sock_of(handle), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms),
                     sizeof ms) != 0)
        return last_error();
    return {};
}

std::uint16_t port_of(std::intptr_t handle) {
    sockaddr_storage storage{};
    int len = sizeof storage;
    if (::getsockname(sock_of(handle), reinterpret_cast<sockaddr*>(&storage), &len) != 0)
        return 0;
    auto address = detail::from_sockaddr(storage);
    return address ? address->port : 0;
}

IoResult<void> set_blocking(std::intptr_t handle, bool blocking) {
    u_long non_blocking = blocking ? 0 : 1;
    if (::ioctlsocket(sock_of(handle), FIONBIO, &non_blocking) != 0)
        return last_error();
    return {};
}

} // namespace

void detail::close_socket(std::intptr_t& handle) {
    if (handle >= 0)
        ::closesocket(sock_of(handle));
    handle = -1;
}

std::string ip_to_text(const IpAddress& ip) {
    ensure_winsock();
    return detail::format_ip(ip);
}

std::optional<IpAddress> ip_from_text(const std::string& text) {
    ensure_winsock();
    return detail::parse_ip(text);
}

// ---- TcpStream

IoResult<TcpStream> TcpStream::connect(const SocketAddress& to, std::chrono::milliseconds timeout) {
    sockaddr_storage storage;
    int len = detail::to_sockaddr(to, storage);
    std::intptr_t handle = new_socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (handle < 0)
        return last_error();
    TcpStream stream(handle);
    if (auto nb = set_blocking(handle, false); !nb)
        return std::unexpected(nb.error());
    if (::connect(sock_of(handle), reinterpret_cast<sockaddr*>(&storage), len) != 0) {
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return last_error();
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(sock_of(handle), &writable);
        FD_SET(sock_of(handle), &failed);
        auto ms = std::max<std::int64_t>(timeout.count(), 0);
        timeval tv{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
        int ready = ::select(0, nullptr, &writable, &failed, &tv);
        if (ready == SOCKET_ERROR)
            return last_error();
        if (ready == 0)
            return socket_error(WSAETIMEDOUT);
        int err = 0;
        int err_len = sizeof err;
        if (::getsockopt(sock_of(handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &err_len) != 0)
            return last_error();
        if (err != 0)
            return socket_error(err);
    }
    if (auto b = set_blocking(handle, true); !b)
        return std::unexpected(b.error());
    return stream;
}

IoResult<void> TcpStream::set_read_timeout(std::chrono::milliseconds timeout) {
    return set_timeout(m_handle, timeout);
}

IoResult<std::size_t> TcpStream::read_some(std::span<std::uint8_t> dest) {
    if (dest.empty())
        return 0;
    int want = static_cast<int>(std::min<std::size_t>(dest.size(), 1u << 30));
    int n = ::recv(sock_of(m_handle), reinterpret_cast<char*>(dest.data()), want, 0);
    if (n == SOCKET_ERROR)
        return last_error();
    return static_cast<std::size_t>(n);
}

namespace {

// How long a send waits before it looks at the connection again.
constexpr DWORD send_check_ms = 250;

// One overlapped send of up to 1 GiB, waited for here rather than inside Winsock. Wine leaves a
// blocking send that is waiting for room asleep for good when the peer has closed gracefully and
// then resets the connection: nothing wakes it, not even shutdown() from another thread. Asking
// for the socket's state (WSAPoll) makes Wine look at it again and fail the send; real Windows
// fails it by itself. A connection that reports an error while the send still waits is given up.
IoResult<std::size_t> send_some(SOCKET s, std::span<const std::uint8_t> bytes) {
    WSABUF buffer{static_cast<ULONG>(std::min<std::size_t>(bytes.size(), 1u << 30)),
                  reinterpret_cast<char*>(const_cast<std::uint8_t*>(bytes.data()))};
    WSAOVERLAPPED overlapped{};
    overlapped.hEvent = ::WSACreateEvent();
    if (overlapped.hEvent == WSA_INVALID_EVENT)
        return last_error();
    struct EventCloser {
        WSAEVENT event;
        ~EventCloser() { ::WSACloseEvent(event); }
    } closer{overlapped.hEvent};
    DWORD sent = 0;
    if (::WSASend(s, &buffer, 1, &sent, 0, &overlapped, nullptr) == 0)
        return static_cast<std::size_t>(sent);
    if (WSAGetLastError() != WSA_IO_PENDING)
        return last_error();
    bool failing = false;
    while (::WSAWaitForMultipleEvents(1, &overlapped.hEvent, FALSE, send_check_ms, FALSE) ==
           WSA_WAIT_TIMEOUT) {
        WSAPOLLFD state{s, POLLWRNORM, 0};
        bool error = ::WSAPoll(&state, 1, 0) == 1 && (state.revents & (POLLERR | POLLNVAL)) != 0;
        if (error && failing) {
            // Still pending one check after the error showed: cancel, then collect the outcome.
            ::CancelIoEx(reinterpret_cast<HANDLE>(s), &overlapped);
            ::WSAWaitForMultipleEvents(1, &overlapped.hEvent, FALSE, WSA_INFINITE, FALSE);
            break;
        }
        failing = error;
    }
    DWORD flags = 0;
    if (!::WSAGetOverlappedResult(s, &overlapped, &sent, FALSE, &flags)) {
        int code = WSAGetLastError();
        // Cancelled here after an error, or by shutdown() on another thread.
        if (code == WSA_OPERATION_ABORTED)
            code = failing ? WSAECONNRESET : WSAESHUTDOWN;
        return socket_error(code);
    }
    return static_cast<std::size_t>(sent);
}

} // namespace

IoResult<void> TcpStream::write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        auto n = send_some(sock_of(m_handle), bytes);
        if (!n)
            return std::unexpected(n.error());
        bytes = bytes.subspan(*n);
    }
    return {};
}

IoResult<TcpStream> TcpStream::duplicate() const {
    WSAPROTOCOL_INFOW info{};
    if (::WSADuplicateSocketW(sock_of(m_handle), GetCurrentProcessId(), &info) != 0)
        return last_error();
    SOCKET s = ::WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                            WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return last_error();
    return TcpStream(static_cast<std::intptr_t>(s));
}

std::optional<SocketAddress> TcpStream::peer_address() const {
    sockaddr_storage storage{};
    int len = sizeof storage;
    if (::getpeername(sock_of(m_handle), reinterpret_cast<sockaddr*>(&storage), &len) != 0)
        return std::nullopt;
    return detail::from_sockaddr(storage);
}

void TcpStream::shutdown() {
    if (m_handle < 0)
        return;
    ::shutdown(sock_of(m_handle), SD_BOTH);
    // Under Wine a send of this handle that waits for room is not woken by the shutdown: end
    // whatever is pending on it here.
    ::CancelIoEx(reinterpret_cast<HANDLE>(sock_of(m_handle)), nullptr);
}

// Windows has no socket pair: two ends of a connection over the loopback interface.
IoResult<std::pair<TcpStream, TcpStream>> stream_pair_for_testing() {
    auto listener = TcpListener::bind(SocketAddress{IpAddress::v4(127, 0, 0, 1), 0}, 1);
    if (!listener)
        return std::unexpected(listener.error());
    auto client = TcpStream::connect(SocketAddress{IpAddress::v4(127, 0, 0, 1), listener->local_port()},
                                     std::chrono::seconds(10));
    if (!client)
        return std::unexpected(client.error());
    auto server = listener->accept();
    if (!server)
        return std::unexpected(server.error());
    return std::pair<TcpStream, TcpStream>(std::move(*client), std::move(*server));
}

// ---- TcpListener

IoResult<TcpListener> TcpListener::bind(const SocketAddress& at, int backlog) {
    sockaddr_storage storage;
    int len = detail::to_sockaddr(at, storage);
    std::intptr_t handle = new_socket(storage.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (handle < 0)
        return last_error();
    TcpListener listener;
    listener.m_handle = handle;
    // Windows lets a restarted listener bind over TIME_WAIT connections by default. SO_REUSEADDR
    // there would let another program take over a live port; exclusive use forbids that.
    BOOL one = TRUE;
    ::setsockopt(sock_of(handle), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one),
                 sizeof one);
    if (::bind(sock_of(handle), reinterpret_cast<sockaddr*>(&storage), len) != 0 ||
        ::listen(sock_of(handle), backlog) != 0)
        return last_error();
    return listener;
}

IoResult<TcpStream> TcpListener::accept() {
    SOCKET s = ::accept(sock_of(m_handle), nullptr, nullptr);
    if (s == INVALID_SOCKET)
        return last_error();
    return TcpStream(static_cast<std::intptr_t>(s));
}

std::uint16_t TcpListener::local_port() const {
    return port_of(m_handle);
}

// ---- UdpSocket

IoResult<UdpSocket> UdpSocket::bind(const SocketAddress& at) {
    sockaddr_storage storage;
    int len = detail::to_sockaddr(at, storage);
    std::intptr_t handle = new_socket(storage.ss_family, SOCK_DGRAM, IPPROTO_UDP);
    if (handle < 0)
        return last_error();
    UdpSocket socket;
    socket.m_handle = handle;
    if (::bind(sock_of(handle), reinterpret_cast<sockaddr*>(&storage), len) != 0)
        return last_error();
    return socket;
}

IoResult<void> UdpSocket::set_broadcast(bool on) {
    BOOL value = on ? TRUE : FALSE;
    if (::setsockopt(sock_of(m_handle), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&value),
                     sizeof value) != 0)
        return last_error();
    return {};
}

IoResult<void> UdpSocket::set_read_timeout(std::chrono::milliseconds timeout) {
    return set_timeout(m_handle, timeout);
}

IoResult<void> UdpSocket::send_to(std::span<const std::uint8_t> bytes, const SocketAddress& to) {
    sockaddr_storage storage;
    int len = detail::to_sockaddr(to, storage);
    if (::sendto(sock_of(m_handle), reinterpret_cast<const char*>(bytes.data()),
                 static_cast<int>(bytes.size()), 0, reinterpret_cast<sockaddr*>(&storage),
                 len) == SOCKET_ERROR)
        return last_error();
    return {};
}

IoResult<Datagram> UdpSocket::recv_from(std::span<std::uint8_t> buffer) {
    sockaddr_storage storage{};
    int len = sizeof storage;
    int n = ::recvfrom(sock_of(m_handle), reinterpret_cast<char*>(buffer.data()),
                       static_cast<int>(buffer.size()), 0, reinterpret_cast<sockaddr*>(&storage), &len);
    Datagram datagram;
    if (n == SOCKET_ERROR) {
        // A datagram larger than the buffer fills it and reports WSAEMSGSIZE.
        if (WSAGetLastError() != WSAEMSGSIZE)
            return last_error();
        datagram.size = buffer.size();
        datagram.truncated = true;
    } else {
        datagram.size = static_cast<std::size_t>(n);
    }
    if (auto from = detail::from_sockaddr(storage))
        datagram.from = *from;
    return datagram;
}

std::uint16_t UdpSocket::local_port() const {
    return port_of(m_handle);
}

} // namespace orvi::sys
