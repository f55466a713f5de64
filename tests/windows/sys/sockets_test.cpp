// Winsock as the LAN transfer uses it: UDP broadcast with a receive time-out, TCP on loopback,
// duplicated handles and the socket pair.

#include "sys/sockets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace orvi {
namespace {

using namespace std::chrono_literals;
using sys::IpAddress;
using sys::SocketAddress;

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Win32Sockets, BroadcastDatagramArrivesAndAnEmptyWaitTimesOut) {
    auto receiver = sys::UdpSocket::bind({IpAddress::v4(0, 0, 0, 0), 0});
    ASSERT_TRUE(receiver.has_value()) << receiver.error();
    ASSERT_TRUE(receiver->set_read_timeout(5000ms).has_value());
    auto sender = sys::UdpSocket::bind({IpAddress::v4(0, 0, 0, 0), 0});
    ASSERT_TRUE(sender.has_value()) << sender.error();
    ASSERT_TRUE(sender->set_broadcast(true).has_value());

    // The loopback network's broadcast address reaches sockets bound to any address.
    const std::string announcement = "ORVI2|42|Máy thử|47821";
    auto sent =
        sender->send_to(bytes_of(announcement), {IpAddress::v4(127, 255, 255, 255), receiver->local_port()});
    ASSERT_TRUE(sent.has_value()) << sent.error();
    std::uint8_t buffer[512];
    auto datagram = receiver->recv_from(buffer);
    ASSERT_TRUE(datagram.has_value()) << datagram.error();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), datagram->size), announcement);
    EXPECT_FALSE(datagram->truncated);
    EXPECT_EQ(datagram->from.port, sender->local_port());

    // A datagram larger than the buffer is cut and marked.
    ASSERT_TRUE(sender->send_to(bytes_of(std::string(100, 'x')),
                                {IpAddress::v4(127, 0, 0, 1), receiver->local_port()}));
    std::uint8_t small[10];
    datagram = receiver->recv_from(small);
    ASSERT_TRUE(datagram.has_value()) << datagram.error();
    EXPECT_TRUE(datagram->truncated);
    EXPECT_EQ(datagram->size, 10u);

    ASSERT_TRUE(receiver->set_read_timeout(200ms).has_value());
    EXPECT_FALSE(receiver->recv_from(buffer).has_value());
}

TEST(Win32Sockets, TcpConnectionCarriesBytesBothWaysAndEnds) {
    auto listener = sys::TcpListener::bind({IpAddress::v4(127, 0, 0, 1), 0}, 4);
    ASSERT_TRUE(listener.has_value()) << listener.error();
    ASSERT_NE(listener->local_port(), 0);
    // A second listener cannot take the same port.
    EXPECT_FALSE(
        sys::TcpListener::bind({IpAddress::v4(127, 0, 0, 1), listener->local_port()}, 4).has_value());

    std::thread server([&] {
        auto accepted = listener->accept();
        ASSERT_TRUE(accepted.has_value()) << accepted.error();
        std::uint8_t request[5];
        ASSERT_TRUE(accepted->read_exact(request).has_value());
        auto reply = std::string(reinterpret_cast<char*>(request), 5) + " đã nhận";
        ASSERT_TRUE(accepted->write_all(bytes_of(reply)).has_value());
    });
    auto client = sys::TcpStream::connect({IpAddress::v4(127, 0, 0, 1), listener->local_port()}, 10s);
    ASSERT_TRUE(client.has_value()) << client.error();
    EXPECT_EQ(client->peer_address(), (SocketAddress{IpAddress::v4(127, 0, 0, 1), listener->local_port()}));
    ASSERT_TRUE(client->write_all(bytes_of("hello")).has_value());
    std::string expected = "hello đã nhận";
    std::vector<std::uint8_t> reply(expected.size());
    ASSERT_TRUE(client->read_exact(reply).has_value());
    EXPECT_EQ(std::string(reply.begin(), reply.end()), expected);
    server.join();
    std::uint8_t more[1];
    auto end = client->read_exact(more);
    ASSERT_FALSE(end.has_value());
    EXPECT_EQ(end.error(), sys::connection_closed_text);
}

TEST(Win32Sockets, RefusedConnectFailsWithTheSystemsMessage) {
    std::uint16_t port = 0;
    {
        auto listener = sys::TcpListener::bind({IpAddress::v4(127, 0, 0, 1), 0}, 1);
        ASSERT_TRUE(listener.has_value());
        port = listener->local_port();
    }
    auto client = sys::TcpStream::connect({IpAddress::v4(127, 0, 0, 1), port}, 10s);
    ASSERT_FALSE(client.has_value());
    EXPECT_FALSE(client.error().empty());
}

TEST(Win32Sockets, DuplicateAndShutdownEndBothHandles) {
    auto pair = sys::stream_pair_for_testing();
    ASSERT_TRUE(pair.has_value()) << pair.error();
    auto& [a, b] = *pair;
    auto copy = a.duplicate();
    ASSERT_TRUE(copy.has_value()) << copy.error();
    ASSERT_TRUE(copy->write_all(bytes_of("x")).has_value());
    std::uint8_t one[1];
    ASSERT_TRUE(b.read_exact(one).has_value());
    EXPECT_EQ(one[0], 'x');

    ASSERT_TRUE(b.set_read_timeout(10s).has_value());
    std::thread closer([&] {
        std::this_thread::sleep_for(100ms);
        a.shutdown();
    });
    auto read = b.read_some(one);
    closer.join();
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, 0u) << "the peer's shutdown ends the stream";
}

// Sends of a megabyte, far more than the socket takes at once, until one fails. Run on its own
// thread; the caller shuts the stream down if it does not end, so that a send that never returns
// fails the test instead of hanging it.
std::future<std::string> send_until_failure(sys::TcpStream& stream) {
    return std::async(std::launch::async, [&stream] {
        std::vector<std::uint8_t> block(1 << 20, 0x5a);
        for (int i = 0; i < 1000; ++i)
            if (auto sent = stream.write_all(block); !sent)
                return sent.error();
        return std::string("every send went through");
    });
}

std::string outcome(std::future<std::string>& sending, sys::TcpStream& stream) {
    if (sending.wait_for(60s) != std::future_status::ready) {
        stream.shutdown();
        ADD_FAILURE() << "the send did not end";
    }
    return sending.get();
}

TEST(Win32Sockets, SendToAPeerThatClosedAfterReadingEverythingFails) {
    // The peer reads all it was sent and closes with nothing unread: a graceful close, and the
    // bytes sent after it are answered with a reset.
    auto pair = sys::stream_pair_for_testing();
    ASSERT_TRUE(pair.has_value()) << pair.error();
    auto& [near, far] = *pair;
    ASSERT_TRUE(near.write_all(bytes_of("hello")).has_value());
    std::uint8_t got[5];
    ASSERT_TRUE(far.read_exact(got).has_value());
    far = sys::TcpStream();

    auto sending = send_until_failure(near);
    EXPECT_EQ(outcome(sending, near), "Connection reset by peer");
}

TEST(Win32Sockets, ShutdownEndsASendWaitingForRoom) {
    // The peer reads nothing, so the sends fill the connection and wait; shutting down from
    // another thread must end the waiting send.
    auto pair = sys::stream_pair_for_testing();
    ASSERT_TRUE(pair.has_value()) << pair.error();
    auto& [near, far] = *pair;
    auto sending = send_until_failure(near);
    std::this_thread::sleep_for(300ms);
    near.shutdown();
    EXPECT_NE(outcome(sending, near), "every send went through");
}

TEST(Win32Sockets, AddressText) {
    EXPECT_EQ(sys::ip_to_text(IpAddress::v4(192, 168, 1, 20)), "192.168.1.20");
    auto v6 = sys::ip_from_text("fe80::1");
    ASSERT_TRUE(v6.has_value());
    EXPECT_TRUE(v6->v6);
    EXPECT_EQ(sys::ip_to_text(*v6), "fe80::1");
    EXPECT_FALSE(sys::ip_from_text("300.1.1.1").has_value());
}

} // namespace
} // namespace orvi
