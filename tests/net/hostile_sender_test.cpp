/*
 * Plays a misbehaving sender against the real receiver over loopback and checks that a broken
 * batch leaves the inbox empty. A test calls offer() to connect and be accepted, sends entries in
 * good or bad form, then calls finish() to close the connection and wait for the receiver. After
 * that failure() gives the reported reason, and the file tree shows what is left on disk. The
 * order matters, because the events and the tree are settled only once the server thread has been
 * joined.
 */
#include "net/lan_lines.h"
#include "net/loopback_fixture.h"
#include "secure/handshake.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

using namespace lan_testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::read_file;
using testing::wait_until;
using testing::write_file;

struct HostileSender : Loopback {
    // Filled by offer() and emptied by finish(). The entry functions dereference it without a
    // check, so they belong between those two calls.
    std::optional<SecureChannel> channel;

    // Goes through the handshake and the hello line, then reads one answer byte, which must be 1
    // for accepted. The flush has to come before that read, or both sides would wait for each
    // other. `count` and `total` are what the sender claims; the entries sent later need not agree
    // with them.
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
    // Announces the true size and then sends the bytes. Results are dropped because the receiver
    // may already have given up and closed the connection.
    void entry(const std::string &rel, const std::string &bytes) {
        (void)write_entry_line(channel->writer, Entry{rel, bytes.size()});
        (void)secure_write_all(channel->writer, bytes);
    }
    // Sends the text as it stands, so it can be malformed or carry body bytes after the line
    // break.
    void entry_line_raw(const std::string &line) { (void)secure_write_all(channel->writer, line); }
    void finish() {
        (void)flush_pending(channel->writer);
        // Closing comes before the join: a receiver still waiting for bytes sees the end of the
        // stream and can finish.
        channel.reset();
        server.join();
    }
    // Returns the reason of the one failure event, or a fixed text if there is not exactly one.
    // The peer is the connection's address, not the name given in the hello.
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

TEST_F(HostileSender, PathsOutsideTheInboxFailBeforeAnythingIsWritten) {
    for (std::string rel :
         std::vector<std::string>{"../x", "../../etc/passwd", "/etc/x", std::string("a\0b", 3), "C:x",
                                  "\\\\srv\\share\\x", "./x", "a/../../x", "a\x1b[31m"}) {
        // The framework has already run SetUp() once, so each round takes that down and builds a
        // new fixture. The last one is left for the framework to take down.
        TearDown();
        stop = false;
        SetUp();
        offer(1, 100);
        entry(rel, "pwned");
        finish();
        EXPECT_EQ(failure(), "bad path") << rel;
        expect_nothing_written();
        // failure() demands exactly one event, so this round's is removed.
        receiver_state.lock()->events.clear();
    }
}

TEST_F(HostileSender, BadPathAfterGoodFilesRemovesTheWholeBatch) {
    offer(3, 100);
    entry("thư mục/một.txt", "1");
    entry("khác.txt", "2");
    // This path goes down one folder and up two, ending above the inbox. The two good files before
    // it, and the folder made for them, must vanish too.
    entry("thư mục/../../thoát.txt", "3");
    finish();
    EXPECT_EQ(failure(), "bad path");
    expect_nothing_written();
}

TEST_F(HostileSender, SizesBeyondTheOfferFailTheBatch) {
    offer(2, 10);
    entry("a.txt", "12345");
    // The first 5 bytes fit the offered 10, but 100 more would make 105.
    entry("b.txt", std::string(100, 'b'));
    finish();
    EXPECT_EQ(failure(), "bad size");
    expect_nothing_written();
}

TEST_F(HostileSender, HugeAnnouncedSizeWithoutBytesLeavesNothing) {
    // ~0ull equals the size in the entry line, so the size agrees with the offer and the batch
    // fails because the bytes stop coming.
    offer(1, ~0ull);
    entry_line_raw("{\"rel\":\"big.iso\",\"size\":18446744073709551615}\n");
    entry_line_raw(std::string(1000, 'z'));
    finish();
    EXPECT_EQ(failure(), "kết nối bị ngắt");
    expect_nothing_written();
}

TEST_F(HostileSender, CloseInsideTheSecondFileRemovesBoth) {
    offer(2, 20);
    entry("album/1.jpg", "1111111111");
    entry_line_raw("{\"rel\":\"album/2.jpg\",\"size\":10}\n22");
    finish();
    EXPECT_EQ(failure(), "kết nối bị ngắt");
    expect_nothing_written();
}

// A file at the top of the batch takes its name only once complete: cut off, it leaves neither a
// placeholder under its name nor its part file.
TEST_F(HostileSender, CloseInsideATopLevelFileLeavesNoPlaceholder) {
    offer(1, 10);
    entry_line_raw("{\"rel\":\"báo cáo.pdf\",\"size\":10}\n12345");
    finish();
    EXPECT_EQ(failure(), "kết nối bị ngắt");
    expect_nothing_written();
}

// Bodies this large are opened on worker threads; a failure there must end the batch the same way.
struct LargeBody : HostileSender {
    std::string body = random_bytes(3 * 1024 * 1024, 11);

    // Offers the body and sends the first 2 MiB and a bit of it.
    void send_part() {
        offer(1, body.size());
        (void)write_entry_line(channel->writer, Entry{"album/lớn.bin", body.size()});
        (void)secure_write_all(channel->writer, std::string_view(body).substr(0, 2 * 1024 * 1024 + 100));
        (void)flush_pending(channel->writer);
    }
};

TEST_F(LargeBody, CloseInsideItRemovesTheBatch) {
    send_part();
    finish();
    EXPECT_EQ(failure(), "kết nối bị ngắt");
    expect_nothing_written();
}

TEST_F(LargeBody, ForgedFrameInsideItRemovesTheBatch) {
    send_part();
    std::vector<std::uint8_t> forged(4 + 65552, 0x5a);
    // The four header bytes, read big-endian, are 0x00010010 = 65552, exactly the number of bytes
    // that follow. The frame is thus well formed in length and fails on its content.
    forged[0] = 0, forged[1] = 1, forged[2] = 0, forged[3] = 0x10;
    (void)channel->writer.stream.write_all(forged);
    (void)secure_write_all(channel->writer, std::string_view(body).substr(2 * 1024 * 1024 + 100));
    finish();
    EXPECT_EQ(failure(), "dữ liệu bị sửa đổi hoặc sai khoá");
    expect_nothing_written();
}

TEST_F(HostileSender, InvalidEntryLinesFailTheBatch) {
    // In turn: no size, a negative size, a repeated key, and 70000 bytes without a line break. The
    // reasons may differ, so the test asks just for a single failure.
    for (std::string line :
         {std::string("{\"rel\":\"a\"}\n"), std::string("{\"rel\":\"a\",\"size\":-5}\n"),
          std::string("{\"rel\":\"a\",\"rel\":\"b\",\"size\":1}\n"), std::string(70000, '{')}) {
        TearDown();
        stop = false;
        SetUp();
        offer(1, 100);
        entry_line_raw(line);
        finish();
        EXPECT_NE(failure(), "no single failure");
        expect_nothing_written();
        receiver_state.lock()->events.clear();
    }
}

TEST_F(HostileSender, ExtraEntriesBeyondTheCountAreNotRead) {
    offer(1, 100);
    entry("a.txt", "a");
    entry("b.txt", "b");
    finish();
    // Reading stops at the offered count, so the batch succeeds and b.txt is never created.
    EXPECT_EQ(events(receiver_state).at(0).kind, LanEventKind::FilesReceived);
    EXPECT_EQ(tree(inbox), std::vector<std::string>{"a.txt"});
}

TEST(ResolveOffer, AnswersTheFirstOfferWithTheIdOnly) {
    auto one = make_channel<bool>();
    auto two = make_channel<bool>();
    std::vector<IncomingOffer> offers{{one.sender, "A", "a", "000 001", 4, 1},
                                      {two.sender, "B", "b", "000 002", 5, 2}};
    // No offer has the id 9, so both stay in the list.
    resolve_offer(offers, 9, true);
    EXPECT_EQ(offers.size(), 2u);
    resolve_offer(offers, 5, false);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].transfer_id, 4u);
    auto got = two.receiver.try_recv();
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got.value);
    // The first offer's channel is still empty: its question remains open.
    EXPECT_EQ(one.receiver.try_recv().status, RecvStatus::Empty);
}

} // namespace
} // namespace orvi
