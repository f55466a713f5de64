#pragma once
// TCP and UDP sockets for the LAN transfer: owned handles, blocking calls with time-outs, and
// failures as the system's message.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace orvi::sys {

template <typename T> using IoResult = std::expected<T, std::string>;

struct IpAddress {
    bool v6 = false;
    std::array<std::uint8_t, 16> bytes{}; // IPv4 in the first four
    bool operator==(const IpAddress &) const = default;

    static IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
        IpAddress ip;
        ip.bytes[0] = a, ip.bytes[1] = b, ip.bytes[2] = c, ip.bytes[3] = d;
        return ip;
    }
};

struct SocketAddress {
    IpAddress ip;
    std::uint16_t port = 0;
    bool operator==(const SocketAddress &) const = default;
};

// Dotted decimal for IPv4, the standard short form for IPv6.
std::string ip_to_text(const IpAddress &ip);
std::optional<IpAddress> ip_from_text(const std::string &text);

// The text of a read that ended because the other side closed the connection.
inline constexpr const char *connection_closed_text = "kết nối bị ngắt";

// A connected stream socket. Reads block up to the read time-out (none by default).
class TcpStream {
public:
    TcpStream() = default;
    explicit TcpStream(std::intptr_t handle) : m_handle(handle) {}
    TcpStream(TcpStream &&other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}
    TcpStream &operator=(TcpStream &&other) noexcept;
    TcpStream(const TcpStream &) = delete;
    TcpStream &operator=(const TcpStream &) = delete;
    ~TcpStream();

    static IoResult<TcpStream> connect(const SocketAddress &to, std::chrono::milliseconds timeout);

    IoResult<void> set_read_timeout(std::chrono::milliseconds timeout);
    // Up to dest.size() bytes; 0 at the end of the stream (or for an empty dest).
    IoResult<std::size_t> read_some(std::span<std::uint8_t> dest);
    // Fills dest completely; a stream that ends first is an error (connection_closed_text).
    IoResult<void> read_exact(std::span<std::uint8_t> dest);
    IoResult<void> write_all(std::span<const std::uint8_t> bytes);
    // A second handle of the same connection.
    IoResult<TcpStream> duplicate() const;
    std::optional<SocketAddress> peer_address() const;
    // Ends both directions for every handle of the connection.
    void shutdown();
    bool valid() const { return m_handle >= 0; }

private:
    std::intptr_t m_handle = -1;
};

// Two connected ends without a network (a socket pair).
IoResult<std::pair<TcpStream, TcpStream>> stream_pair_for_testing();

class TcpListener {
public:
    TcpListener() = default;
    TcpListener(TcpListener &&other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}
    TcpListener &operator=(TcpListener &&other) noexcept;
    TcpListener(const TcpListener &) = delete;
    TcpListener &operator=(const TcpListener &) = delete;
    ~TcpListener();

    static IoResult<TcpListener> bind(const SocketAddress &at, int backlog);
    IoResult<TcpStream> accept();
    std::uint16_t local_port() const;

private:
    std::intptr_t m_handle = -1;
};

struct Datagram {
    std::size_t size = 0;   // bytes placed in the buffer
    bool truncated = false; // the datagram did not fit the buffer
    SocketAddress from;
};

class UdpSocket {
public:
    UdpSocket() = default;
    UdpSocket(UdpSocket &&other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}
    UdpSocket &operator=(UdpSocket &&other) noexcept;
    UdpSocket(const UdpSocket &) = delete;
    UdpSocket &operator=(const UdpSocket &) = delete;
    ~UdpSocket();

    static IoResult<UdpSocket> bind(const SocketAddress &at);
    IoResult<void> set_broadcast(bool on);
    IoResult<void> set_read_timeout(std::chrono::milliseconds timeout);
    IoResult<void> send_to(std::span<const std::uint8_t> bytes, const SocketAddress &to);
    // Waits up to the read time-out for one datagram.
    IoResult<Datagram> recv_from(std::span<std::uint8_t> buffer);
    std::uint16_t local_port() const;

private:
    std::intptr_t m_handle = -1;
};

} // namespace orvi::sys
