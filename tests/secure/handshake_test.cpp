/*
 * Runs lan_handshake against itself and against a peer that the test plays by hand. The first
 * tests compare codes and traffic on finished channel pairs, or check verify_code_from on fixed
 * bytes. The RawPeer tests keep one end as a plain stream, where they send a chosen hello, close
 * it or stay silent, then check the error text from the other end. lan_handshake consumes its
 * stream, so a second attempt needs another SetUp.
 */
#include "secure/handshake.h"

#include "secure/channel_pair.h"

#include <gtest/gtest.h>

#include <cctype>
#include <future>

namespace orvi {
namespace {

using testing::bytes_of;
using testing::channel_pair;

TEST(Handshake, BothSidesAgreeOnKeysAndCodeOverLoopbackTcp) {
    auto listener = sys::TcpListener::bind({sys::IpAddress::v4(127, 0, 0, 1), 0}, 4);
    ASSERT_TRUE(listener) << listener.error();
    auto accepted = std::async(std::launch::async, [&] { return listener->accept(); });
    auto connected = sys::TcpStream::connect({sys::IpAddress::v4(127, 0, 0, 1), listener->local_port()},
                                             std::chrono::seconds(5));
    ASSERT_TRUE(connected) << connected.error();
    auto server_end = accepted.get();
    ASSERT_TRUE(server_end) << server_end.error();

    auto [a, b] = testing::handshake_both(std::move(*connected), std::move(*server_end));
    EXPECT_EQ(a.verify_code, b.verify_code);
    ASSERT_EQ(a.verify_code.size(), 7u);
    // Index 3 is the space between two groups of three digits. The cast matters because isdigit is
    // undefined for a negative char.
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_TRUE(i == 3 ? a.verify_code[i] == ' '
                           : std::isdigit(static_cast<unsigned char>(a.verify_code[i])))
            << a.verify_code;

    // Each direction opens with the other side's sealing key.
    ASSERT_TRUE(secure_write_all(a.writer, std::string("xin chào")));
    // A short text stays in the writer's pending buffer until it is flushed; without this the read
    // below would wait for a frame that was not sent.
    ASSERT_TRUE(flush_pending(a.writer));
    ASSERT_TRUE(secure_write_all(b.writer, std::string("tạm biệt")));
    ASSERT_TRUE(flush_pending(b.writer));
    std::uint8_t buf[64];
    auto n = secure_read(b.reader, buf);
    ASSERT_TRUE(n) << n.error();
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), *n), "xin chào");
    n = secure_read(a.reader, buf);
    ASSERT_TRUE(n) << n.error();
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), *n), "tạm biệt");
}

TEST(Handshake, CodesDifferBetweenConnections) {
    // Two unrelated codes match about once in a million, so one equal pair alone must not fail the
    // test.
    auto [a1, b1] = channel_pair();
    auto [a2, b2] = channel_pair();
    auto [a3, b3] = channel_pair();
    // Three equal codes from fresh keys would mean the code ignores the keys.
    EXPECT_FALSE(a1.verify_code == a2.verify_code && a2.verify_code == a3.verify_code);
}

TEST(Handshake, VerifyCodeFormat) {
    struct Case {
        std::array<std::uint8_t, 4> sas;
        const char *code;
    };
    // The four bytes form a big-endian number, taken modulo 1,000,000 and padded to six digits:
    // 0x000F4247 is 1000007 and gives 000 007; 0xFFFFFFFF is 4294967295 and gives 967 295.
    for (const Case &c :
         {Case{{0x00, 0x0F, 0x42, 0x47}, "000 007"}, Case{{0, 0, 0, 0}, "000 000"},
          Case{{0xFF, 0xFF, 0xFF, 0xFF}, "967 295"}, Case{{0x00, 0x0F, 0x42, 0x3F}, "999 999"},
          Case{{0x00, 0x00, 0x30, 0x39}, "012 345"}})
        EXPECT_EQ(verify_code_from(c.sas), c.code);
}

// One end runs the handshake; the test plays the other end with raw bytes.
struct RawPeer : ::testing::Test {
    sys::TcpStream ours, theirs;
    void SetUp() override {
        auto ends = sys::stream_pair_for_testing();
        ASSERT_TRUE(ends);
        ours = std::move(ends->first);
        theirs = std::move(ends->second);
    }
    std::string handshake_error(bool initiator) {
        auto result = lan_handshake(std::move(ours), initiator);
        return result ? std::string("succeeded") : result.error();
    }
    // Runs our end while the test first takes our hello, as a real peer would.
    std::future<std::string> start(bool initiator) {
        // The future from std::async waits in its destructor, so the thread has finished before
        // the fixture members it uses are destroyed.
        return std::async(std::launch::async, [this, initiator] { return handshake_error(initiator); });
    }
    void take_our_hello() {
        std::uint8_t hello[36];
        ASSERT_TRUE(theirs.read_exact(hello));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(hello), 4), "ORH1");
    }
};

TEST_F(RawPeer, ForeignMagicIsRefusedBeforeKeyAgreement) {
    // The hello has its full 36 bytes, so only the magic can be at fault. It waits in the socket
    // buffer, which lets the handshake run afterwards on this same thread.
    std::string hello = "ORH2" + std::string(32, '\x09');
    ASSERT_TRUE(theirs.write_all(bytes_of(hello)));
    EXPECT_EQ(handshake_error(true), "máy kia dùng phiên bản Orvi khác");
}

TEST_F(RawPeer, LowOrderPublicKeyFailsKeyAgreement) {
    // The zero point and the point of order 8 both give an all-zero shared secret.
    std::string order8(
        "\xe0\xeb\x7a\x7c\x3b\x41\xb8\xae\x16\x56\xe3\xfa\xf1\x9f\xc4\x6a\xda\x09\x8d\xeb\x9c\x32\xb1\xfd"
        "\x86\x62\x05\x16\x5f\x49\xb8\x00",
        32);
    // order8 ends in a zero byte, so it is built with an explicit length of 32; otherwise the
    // string would stop one byte short.
    for (const std::string &key : {std::string(32, '\0'), order8}) {
        SetUp();
        ASSERT_TRUE(theirs.write_all(bytes_of("ORH1" + key)));
        EXPECT_EQ(handshake_error(false), "trao đổi khoá thất bại");
    }
}

TEST_F(RawPeer, PeerThatClosesWithoutSendingEndsTheHandshake) {
    auto error = start(false);
    take_our_hello();
    // Assigning an empty stream closes the socket. Our hello was read first because closing with
    // unread input can reset the connection instead of ending it in order.
    theirs = sys::TcpStream();
    EXPECT_EQ(error.get(), sys::connection_closed_text);
}

TEST_F(RawPeer, SilentPeerTimesOut) {
    ASSERT_TRUE(ours.set_read_timeout(std::chrono::milliseconds(200)));
    auto start = std::chrono::steady_clock::now();
    std::string error = handshake_error(false);
    EXPECT_NE(error, "succeeded");
    EXPECT_NE(error, sys::connection_closed_text);
    // The wide margin over 200 ms tolerates a slow machine and still shows that the caller's
    // timeout reached the handshake's reads.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(RawPeer, HelloCutShortEndsTheHandshake) {
    auto error = start(true);
    take_our_hello();
    ASSERT_TRUE(theirs.write_all(bytes_of("ORH1" + std::string(10, 'k'))));
    theirs = sys::TcpStream();
    EXPECT_EQ(error.get(), sys::connection_closed_text);
}

} // namespace
} // namespace orvi
