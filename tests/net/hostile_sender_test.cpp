/*
 * Runs a receiver on loopback against batches that break their own offer, and checks both the
 * reported reason and what is left on disk. In the network cases offer() connects, shakes hands
 * and waits for acceptance, entries then travel over that channel, and finish() flushes, drops the
 * channel and joins the server. Results are read after that join, when the receiver is done with
 * the batch. The last case calls resolve_offer directly on in-memory channels.
 */
#include "net/hostile_sender.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace orvi {
namespace {

using namespace lan_testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::read_file;
using testing::wait_until;
using testing::write_file;

TEST_F(HostileSender, PathsOutsideTheInboxFailBeforeAnythingIsWritten) {
    // The path with a NUL needs its explicit length of 3; built from a plain literal it would end
    // at "a" and be a valid name.
    for (std::string rel :
         std::vector<std::string>{"../x", "../../etc/passwd", "/etc/x", std::string("a\0b", 3), "C:x",
                                  "\\\\srv\\share\\x", "./x", "a/../../x", "a\x1b[31m"}) {
        // gtest has already run SetUp once, so each round first ends the previous server, then
        // starts another with stop cleared.
        TearDown();
        stop = false;
        SetUp();
        offer(1, 100);
        // Five bytes in one file fit the offer of 1 file and 100 bytes, so the path alone can
        // cause the failure.
        entry(rel, "pwned");
        finish();
        EXPECT_EQ(failure(), "bad path") << rel;
        expect_nothing_written();
        // failure() demands exactly one event, so this round's must not remain for the next.
        receiver_state.lock()->events.clear();
    }
}

TEST_F(HostileSender, BadPathAfterGoodFilesRemovesTheWholeBatch) {
    offer(3, 100);
    entry("thư mục/một.txt", "1");
    entry("khác.txt", "2");
    // One folder down and two up ends above the inbox, although the path starts with a good folder
    // name.
    entry("thư mục/../../thoát.txt", "3");
    finish();
    EXPECT_EQ(failure(), "bad path");
    expect_nothing_written();
}

TEST_F(HostileSender, SizesBeyondTheOfferFailTheBatch) {
    offer(2, 10);
    entry("a.txt", "12345");
    // The first file uses 5 of the 10 bytes offered; 100 more exceed the 5 left.
    entry("b.txt", std::string(100, 'b'));
    finish();
    EXPECT_EQ(failure(), "bad size");
    expect_nothing_written();
}

TEST_F(HostileSender, HugeAnnouncedSizeWithoutBytesLeavesNothing) {
    offer(1, ~0ull);
    // The size equals the offered total, ~0ull, so it passes as within the offer and the batch
    // fails on the cut after 1000 bytes.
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

// A file that a writer thread cannot name (its path is a folder of the same batch) fails the
// batch, with the files already written and those still queued behind it.
TEST_F(HostileSender, AFileThatCannotTakeItsNameRemovesTheWholeBatch) {
    offer(40, 100);
    entry("album/x/1.jpg", "1");
    entry("album/x", "2");
    // These 38 make up the offered 40 with the two above, and give the queue files behind the
    // failing one.
    for (int i = 0; i < 38; ++i)
        entry("album/" + std::to_string(i) + ".jpg", "3");
    finish();
    EXPECT_EQ(failure(), std::strerror(EISDIR));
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
    // The header reads 0x00010010 big-endian, which is 65552, the length of the filler after it.
    // The frame is thus complete and fails on its content, not on its length.
    forged[0] = 0, forged[1] = 1, forged[2] = 0, forged[3] = 0x10;
    (void)channel->writer.stream.write_all(forged);
    (void)secure_write_all(channel->writer, std::string_view(body).substr(2 * 1024 * 1024 + 100));
    finish();
    EXPECT_EQ(failure(), "dữ liệu bị sửa đổi hoặc sai khoá");
    expect_nothing_written();
}

TEST_F(HostileSender, InvalidEntryLinesFailTheBatch) {
    for (std::string line :
         {std::string("{\"rel\":\"a\"}\n"), std::string("{\"rel\":\"a\",\"size\":-5}\n"),
          std::string("{\"rel\":\"a\",\"rel\":\"b\",\"size\":1}\n"), std::string(70000, '{')}) {
        TearDown();
        stop = false;
        SetUp();
        offer(1, 100);
        entry_line_raw(line);
        finish();
        // The reasons differ by line, so any single Failure event passes.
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
    EXPECT_EQ(events(receiver_state).at(0).kind, LanEventKind::FilesReceived);
    EXPECT_EQ(tree(inbox), std::vector<std::string>{"a.txt"});
}

TEST(ResolveOffer, AnswersTheFirstOfferWithTheIdOnly) {
    auto one = make_channel<bool>();
    auto two = make_channel<bool>();
    std::vector<IncomingOffer> offers{{one.sender, "A", "a", "000 001", 4, 1},
                                      {two.sender, "B", "b", "000 002", 5, 2}};
    // No offer has id 9, so both stay in the list.
    resolve_offer(offers, 9, true);
    EXPECT_EQ(offers.size(), 2u);
    resolve_offer(offers, 5, false);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].transfer_id, 4u);
    auto got = two.receiver.try_recv();
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got.value);
    // Empty shows that the other offer got no answer.
    EXPECT_EQ(one.receiver.try_recv().status, RecvStatus::Empty);
}

} // namespace
} // namespace orvi
