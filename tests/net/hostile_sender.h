#pragma once
// A sender that writes its own Hello and Entry lines, so that a test can offer what no real
// sender would: paths that leave the inbox, sizes beyond the offer, connections cut inside a file.

#include "net/lan_lines.h"
#include "net/loopback_fixture.h"
#include "secure/handshake.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvi::lan_testing {

using namespace std::chrono_literals;

struct HostileSender : Loopback {
    std::optional<SecureChannel> channel;

    void offer(std::uint64_t count, std::uint64_t total) {
        serve_one();
        auto stream = sys::TcpStream::connect(address(), 5s);
        ASSERT_TRUE(stream);
        auto made = lan_handshake(std::move(*stream), true);
        ASSERT_TRUE(made) << made.error();
        channel = std::move(*made);
        ASSERT_TRUE(write_hello_line(channel->writer, Hello{"Kẻ xấu", "files", "", count, total, "quà"}));
        ASSERT_TRUE(flush_pending(channel->writer));
        std::uint8_t answer_byte = 0;
        ASSERT_EQ(secure_read(channel->reader, std::span(&answer_byte, 1)).value_or(0), 1u);
        ASSERT_EQ(answer_byte, 1);
    }
    void entry(const std::string &rel, const std::string &bytes) {
        (void)write_entry_line(channel->writer, Entry{rel, bytes.size()});
        (void)secure_write_all(channel->writer, bytes);
    }
    void entry_line_raw(const std::string &line) { (void)secure_write_all(channel->writer, line); }
    void finish() {
        (void)flush_pending(channel->writer);
        channel.reset();
        server.join();
    }
    std::string failure() {
        auto received = events(receiver_state);
        if (received.size() != 1 || received[0].kind != LanEventKind::Failure)
            return "no single failure";
        EXPECT_EQ(received[0].peer, "127.0.0.1");
        EXPECT_EQ(row(receiver_state, 1).status, TransferStatus::Failed);
        return received[0].detail;
    }
    // The temporary folder holds only the sender's side of the test and the empty inbox.
    void expect_nothing_written() { EXPECT_EQ(tree(temp.path()), std::vector<std::string>{"Nhận/"}); }
};

} // namespace orvi::lan_testing
