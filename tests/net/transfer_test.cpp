/*
 * Sends files and texts over a real loopback connection and compares what both ends report with
 * what lies in the inbox. Most tests call serve_one and then a blocking send, after which the
 * rows, events and files no longer change. Failures are provoked from outside: files that change
 * or vanish, offers left unanswered, a closed port, a silent connection and a foreign program.
 * Timings are shortened per test, for the receiver through options and for the sender through an
 * argument.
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

TEST_F(Loopback, FolderOfNestedFilesArrivesByteIdentical) {
    fs::path photos = temp / "gửi" / "Ảnh hè";
    fs::create_directories(photos / "Đà Lạt" / "ngày 1");
    // A batch is a list of files, so this empty folder is not sent and is absent from the expected
    // tree below.
    fs::create_directories(photos / "trống");
    std::map<std::string, std::string> files = {
        {"Đà Lạt/ngày 1/hồ Xuân Hương.jpg", random_bytes(700000, 1)},
        {"Đà Lạt/ghi chú.txt", "Trời se lạnh"},
        {"rỗng.bin", ""},
        {"lớn.bin", random_bytes(65536 * 3 + 17, 2)},
        {"rất lớn.bin", random_bytes(3 * 1024 * 1024 + 5, 3)}, // read ahead and written behind
    };
    for (const auto &[rel, bytes] : files)
        write_file(photos / rel, bytes);
    fs::create_directories(inbox);
    // A plain file holds the folder's name, so the whole batch must move to "Ảnh hè (1)" with its
    // inner paths unchanged.
    write_file(inbox / "Ảnh hè", "an older file with the same name");

    serve_one();
    auto id = send({photos}, "Ảnh hè");

    Transfer out = row(sender_state, id);
    EXPECT_EQ(out.status, TransferStatus::Done);
    EXPECT_EQ(out.bytes_done, out.total);
    EXPECT_EQ(out.verify_code.size(), 7u);
    // The receiver numbers its transfers itself, and the first accepted one in a fresh state has
    // id 1.
    Transfer in = row(receiver_state, 1);
    EXPECT_EQ(in.status, TransferStatus::Done);
    EXPECT_FALSE(in.outgoing);
    EXPECT_EQ(in.peer, "Máy gửi");
    // The code belongs to the connection, so both ends must hold the same one.
    EXPECT_EQ(in.verify_code, out.verify_code);
    EXPECT_EQ(in.bytes_done, out.total);
    EXPECT_EQ(in.save_dir, inbox);

    fs::path landed = inbox / "Ảnh hè (1)";
    for (const auto &[rel, bytes] : files)
        EXPECT_EQ(read_file(landed / rel), bytes) << rel;
    EXPECT_EQ(tree(inbox), (std::vector<std::string>{
                               "Ảnh hè", "Ảnh hè (1)/", "Ảnh hè (1)/lớn.bin", "Ảnh hè (1)/rất lớn.bin",
                               "Ảnh hè (1)/rỗng.bin", "Ảnh hè (1)/Đà Lạt/", "Ảnh hè (1)/Đà Lạt/ghi chú.txt",
                               "Ảnh hè (1)/Đà Lạt/ngày 1/", "Ảnh hè (1)/Đà Lạt/ngày 1/hồ Xuân Hương.jpg"}));
    EXPECT_EQ(read_file(inbox / "Ảnh hè"), "an older file with the same name");

    auto sent = events(sender_state);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, LanEventKind::Delivered);
    EXPECT_EQ(sent[0].peer, "Máy nhận");
    EXPECT_EQ(sent[0].detail, "Ảnh hè");
    auto received = events(receiver_state);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].kind, LanEventKind::FilesReceived);
    EXPECT_EQ(received[0].peer, "Máy gửi");
    // The event carries the label that was offered, not the folder name "Ảnh hè (1)" that was used
    // on disk.
    EXPECT_EQ(received[0].detail, "Ảnh hè");
}

TEST_F(Loopback, LargeAndSmallFilesBackToBackShareFrames) {
    // Each large body ends inside a frame that also carries the next entry line and file.
    std::vector<std::pair<std::string, std::string>> files = {
        {"một.bin", random_bytes(1024 * 1024 + 3, 21)}, {"nhỏ.txt", "mười byte!"},
        {"hai.bin", random_bytes(2 * 1024 * 1024 + 77, 22)}, {"ba.bin", random_bytes(1024 * 1024, 23)},
        {"cuối.txt", random_bytes(1000, 24)}};
    std::vector<SendItem> items;
    std::uint64_t total = 0;
    for (const auto &[name, bytes] : files) {
        write_file(temp / name, bytes);
        // The second member is the path that the receiver sees; it need not match the name of the
        // source file.
        items.push_back(SendItem{temp / name, name, bytes.size()});
        total += bytes.size();
    }
    serve_one();
    auto id = send_items(items, "lô", total);
    EXPECT_EQ(row(sender_state, id).status, TransferStatus::Done);
    EXPECT_EQ(row(receiver_state, 1).status, TransferStatus::Done);
    EXPECT_EQ(row(receiver_state, 1).bytes_done, total);
    // Compares inside EXPECT_TRUE, so that a mismatch does not print megabytes of random bytes.
    for (const auto &[name, bytes] : files)
        EXPECT_TRUE(read_file(inbox / name) == bytes) << name;
}

TEST_F(Loopback, SameFileTwiceGetsANewName) {
    write_file(temp / "report.pdf", "%PDF-1.7 lần một");
    for (int i = 0; i < 2; ++i) {
        serve_one();
        send({temp / "report.pdf"}, "report.pdf");
        // send has joined the server thread already; the user thread must end too before serve_one
        // can assign a new one. Clearing stop has to wait for the join, since the thread might
        // otherwise miss the signal and run on. Left set, it would make the next user thread quit
        // without answering.
        stop = true;
        user.join();
        stop = false;
    }
    EXPECT_EQ(tree(inbox), (std::vector<std::string>{"report (1).pdf", "report.pdf"}));
    EXPECT_EQ(read_file(inbox / "report (1).pdf"), "%PDF-1.7 lần một");
}

// Many small files in one batch, written by the receiver's writer threads, however its file
// system keeps them out of sight: each arrives whole under its own name, a path that the batch
// sends twice ends with its last bytes, files at the top take their free names in the batch's
// order, and a top-level name sent again lands where the first one did.
TEST_F(Loopback, ManySmallFilesArriveInTheBatchsOrder) {
    for (sys::Hiding hiding : {sys::Hiding::Unnamed, sys::Hiding::PartFile}) {
        // Each way of hiding gets a new listener and an emptied inbox, and the old user thread is
        // joined before serve_one starts another.
        TearDown();
        stop = false;
        SetUp();
        fs::remove_all(inbox);
        fs::create_directories(inbox);
        write_file(inbox / "a.txt", "older");
        options.hiding = hiding;
        fs::path source = temp / ("source " + std::to_string(static_cast<int>(hiding)));
        std::vector<SendItem> items;
        std::map<std::string, std::string> expected;
        auto add = [&](const std::string &rel, const std::string &bytes) {
            // Source files are named by their position in the batch, so two items with the same
            // received path can still have different content.
            fs::path file = source / std::to_string(items.size());
            write_file(file, bytes);
            items.push_back(SendItem{file, rel, bytes.size()});
        };
        // 1500 files spread over 30 folders, with sizes from 0 to 6000 bytes. Number 37, for
        // example, goes to folder 7 and has 37 % 7 = 2 thousand bytes, and every seventh file is
        // empty.
        for (int i = 0; i < 1500; ++i) {
            std::string rel = "Photos/" + std::to_string(i % 30) + "/" + std::to_string(i) + ".jpg";
            expected[rel] = random_bytes(static_cast<std::size_t>(i % 7) * 1000, static_cast<unsigned>(i));
            add(rel, expected[rel]);
        }
        // The first "Photos/0/0.jpg" is empty, so a wrong order of the two writes would show as an
        // empty file.
        add("Photos/0/0.jpg", "sent again");
        expected["Photos/0/0.jpg"] = "sent again";
        // "a.txt" already exists in the inbox, so "one" lands as "a (1).txt". That makes the next
        // item's own name taken, and "two" goes to "a (1) (1).txt". The batch has already placed
        // its "a.txt", so "three" follows it and replaces "one". Writers that chose names in the
        // order they finished would mix these up.
        add("a.txt", "one");
        add("a (1).txt", "two");
        add("a.txt", "three");
        std::uint64_t total = 0;
        for (const auto &item : items)
            total += item.size;

        serve_one();
        auto id = send_items(items, "Photos", total);
        EXPECT_EQ(row(sender_state, id).status, TransferStatus::Done);
        Transfer in = row(receiver_state, 1);
        EXPECT_EQ(in.status, TransferStatus::Done);
        EXPECT_EQ(in.bytes_done, total);
        for (const auto &[rel, bytes] : expected)
            ASSERT_EQ(read_file(inbox / rel), bytes) << rel;
        EXPECT_EQ(read_file(inbox / "a.txt"), "older");
        EXPECT_EQ(read_file(inbox / "a (1).txt"), "three");
        EXPECT_EQ(read_file(inbox / "a (1) (1).txt"), "two");
        std::size_t files = 0;
        for (const auto &entry : fs::recursive_directory_iterator(inbox))
            files += entry.is_regular_file() ? 1 : 0;
        // The repeated path counts once, which leaves 1500 expected files, plus the older "a.txt"
        // and the two numbered ones: 1503.
        EXPECT_EQ(files, expected.size() + 3) << "no part file is left";
    }
}

TEST_F(Loopback, ShrunkFileIsPaddedAndGrownFileIsCut) {
    write_file(temp / "a.bin", "12345");
    write_file(temp / "b.bin", "abcdefgh");
    std::string big = random_bytes(1536 * 1024, 4);
    write_file(temp / "c.bin", big);
    write_file(temp / "d.bin", big);
    // The source has 1.5 MiB, so 524291 zero bytes have to be added to reach this size.
    std::uint64_t grown = 2 * 1024 * 1024 + 3;
    serve_one();
    // The third member is the size announced to the receiver, and exactly that many bytes must
    // follow, or the next entry would be read from the wrong place. "a.bin" has 5 bytes and is
    // announced with 8, so three zeros are added; "b.bin" has 8 and is cut to 3. The 11 in the
    // total is the sum of these two.
    send_items({SendItem{temp / "a.bin", "a.bin", 8}, SendItem{temp / "b.bin", "b.bin", 3},
                SendItem{temp / "c.bin", "c.bin", grown}, SendItem{temp / "d.bin", "d.bin", 1024 * 1024}},
               "4 mục", 11 + grown + 1024 * 1024);
    EXPECT_EQ(read_file(inbox / "a.bin"), std::string("12345\0\0\0", 8));
    EXPECT_EQ(read_file(inbox / "b.bin"), "abc");
    EXPECT_EQ(read_file(inbox / "c.bin"), big + std::string(grown - big.size(), '\0'));
    EXPECT_EQ(read_file(inbox / "d.bin"), big.substr(0, 1024 * 1024));
}

TEST_F(Loopback, VanishedFileFailsTheBatchOnBothSides) {
    // Runs once with a small file and once with a large one. "gone.bin" is never created, so
    // opening it fails after "ok.txt" has been read.
    for (std::uint64_t size : {5ull, 2ull * 1024 * 1024}) {
        write_file(temp / "ok.txt", "ok");
        serve_one();
        auto id = send_items(
            {SendItem{temp / "ok.txt", "ok.txt", 2}, SendItem{temp / "gone.bin", "gone.bin", size}}, "2 mục",
            2 + size);
        EXPECT_EQ(row(sender_state, id).status, TransferStatus::Failed);
        auto sent = events(sender_state);
        // Events of the first pass are still in the list, so the newest one is looked at.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().detail, "No such file or directory");
        // The sender's id serves for the receiver too: both counters go up by one in each pass,
        // and clearing the rows does not reset them.
        EXPECT_EQ(row(receiver_state, id).status, TransferStatus::Failed);
        // "ok.txt" was complete in itself, yet it must not stay behind when its batch fails.
        EXPECT_TRUE(fs::is_empty(inbox)) << size;
        stop = true;
        user.join();
        stop = false;
        receiver_state.lock()->transfers.clear();
    }
}

// With no entries to wait for, the receiver still creates the inbox and reports the batch as
// received.
TEST_F(Loopback, EmptyBatchCompletesAtOnce) {
    serve_one();
    auto id = send_items({}, "0 mục", 0);
    EXPECT_EQ(row(sender_state, id).status, TransferStatus::Done);
    EXPECT_EQ(row(receiver_state, 1).status, TransferStatus::Done);
    EXPECT_TRUE(fs::is_directory(inbox));
    EXPECT_EQ(events(receiver_state).at(0).kind, LanEventKind::FilesReceived);
}

TEST_F(Loopback, RefusedOfferLeavesRefusedRowAndNoEvents) {
    answer = Answer::Refuse;
    write_file(temp / "x.txt", "x");
    serve_one();
    auto id = send({temp / "x.txt"}, "x.txt");
    // The sender keeps its row and marks it Refused, while the receiver keeps no row at all.
    EXPECT_EQ(row(sender_state, id).status, TransferStatus::Refused);
    EXPECT_TRUE(events(sender_state).empty());
    EXPECT_TRUE(events(receiver_state).empty());
    EXPECT_TRUE(receiver_state.snapshot().transfers.empty());
    EXPECT_FALSE(fs::exists(inbox / "x.txt"));
}

TEST_F(Loopback, UnansweredOfferIsRefusedWhenTheReceiverStopsWaiting) {
    answer = Answer::Ignore;
    // The receiver's wait is the short one here, so it answers with a refusal and the sender sees
    // Refused rather than Failed.
    options.timings.offer_wait = 300ms;
    write_file(temp / "x.txt", "x");
    serve_one();
    auto id = send({temp / "x.txt"}, "x.txt");
    EXPECT_EQ(row(sender_state, id).status, TransferStatus::Refused);
    EXPECT_TRUE(receiver_state.snapshot().offers.empty());
    // A late answer finds nothing to answer.
    auto lan = receiver_state.lock();
    // The offer is gone from the list, so accepting its old id must neither fail nor bring a
    // transfer back.
    resolve_offer(lan->offers, 1, true);
    EXPECT_TRUE(lan->transfers.empty());
}

TEST_F(Loopback, SenderGivesUpOnAnUnansweredOffer) {
    answer = Answer::Ignore;
    // Now the receiver waits longer than the sender, so the sender's own limit of 300 ms runs out
    // first. That counts as Failed, with the system's text for a timeout.
    options.timings.offer_wait = 3s;
    write_file(temp / "x.txt", "x");
    serve_one();
    LanTimings impatient;
    impatient.files_answer = 300ms;
    auto id = send({temp / "x.txt"}, "x.txt", impatient);
    EXPECT_EQ(row(sender_state, id).status, TransferStatus::Failed);
    auto sent = events(sender_state);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, LanEventKind::Failure);
    EXPECT_EQ(sent[0].detail, "Connection timed out");
}

TEST_F(Loopback, OfferCarriesTheConnectionsCode) {
    answer = Answer::Ignore;
    write_file(temp / "x.txt", "xyz");
    serve_one();
    std::uint64_t id = new_outgoing_row("x.txt", 3);
    // Sending blocks until the offer is answered, so it needs its own thread while the test plays
    // the user. Answer::Ignore keeps the fixture's user thread from answering first.
    std::thread sender([&] {
        lan_send_files_for_testing("Máy gửi", {SendItem{temp / "x.txt", "x.txt", 3}}, "x.txt", "Máy nhận",
                                   address(), sender_state, repaint, id, 3, {});
    });
    ASSERT_TRUE(wait_until([&] { return !receiver_state.snapshot().offers.empty(); }, 5s));
    auto offer = receiver_state.snapshot().offers.at(0);
    EXPECT_EQ(offer.peer, "Máy gửi");
    EXPECT_EQ(offer.label, "x.txt");
    EXPECT_EQ(offer.total, 3u);
    // The code has to be in the sender's row while the offer is still open, not just after the
    // transfer.
    EXPECT_EQ(offer.verify_code, row(sender_state, id).verify_code);
    EXPECT_EQ(row(sender_state, id).status, TransferStatus::Connecting);
    {
        // The lock must be gone before the joins below, since the receiver needs the state to see
        // the answer and to finish.
        auto lan = receiver_state.lock();
        resolve_offer(lan->offers, offer.transfer_id, true);
    }
    sender.join();
    server.join();
    EXPECT_EQ(row(sender_state, id).status, TransferStatus::Done);
    EXPECT_EQ(read_file(inbox / "x.txt"), "xyz");
}

TEST_F(Loopback, TextArrivesAsAnEvent) {
    serve_one();
    // Quotes, a backslash and a line break would each damage a one-line message if they were not
    // escaped.
    std::string text = "Chào bạn \"An\"\\\nDòng hai";
    lan_send_text_for_testing("Máy gửi", text, "Máy nhận", address(), sender_state, repaint, {});
    server.join();
    auto received = events(receiver_state);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].kind, LanEventKind::TextReceived);
    EXPECT_EQ(received[0].peer, "Máy gửi");
    EXPECT_EQ(received[0].detail, text);
    auto sent = events(sender_state);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, LanEventKind::Delivered);
    // The sender's event names the kind of thing that was sent, not the text itself.
    EXPECT_EQ(sent[0].detail, "Đoạn chữ");
    EXPECT_TRUE(receiver_state.snapshot().transfers.empty());
    // A text asks for no consent and makes no row, so it does not use up an id either.
    EXPECT_EQ(receiver_state.snapshot().last_id, 0u);
}

TEST_F(Loopback, TextTooLongForOneLineFailsOnBothSides) {
    serve_one();
    lan_send_text_for_testing("Máy gửi", std::string(70000, 'a'), "Máy nhận", address(), sender_state,
                              repaint, {});
    server.join();
    auto received = events(receiver_state);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].kind, LanEventKind::Failure);
    // The line was never read as a whole, so the sender's name is unknown and its address stands
    // in for it.
    EXPECT_EQ(received[0].peer, "127.0.0.1");
    EXPECT_EQ(events(sender_state).at(0).kind, LanEventKind::Failure);
}

TEST_F(Loopback, ClosedPortFailsWithTheSystemsMessage) {
    // The port has to be read before the next step, which closes the listener by replacing it;
    // after that, address() could no longer give it.
    auto port = listener.local_port();
    listener = sys::TcpListener();
    write_file(temp / "x.txt", "x");
    std::uint64_t id = new_outgoing_row("x.txt", 1);
    lan_send_files_for_testing("Máy gửi", {SendItem{temp / "x.txt", "x.txt", 1}}, "x.txt", "Máy nhận",
                               {loopback, port}, sender_state, repaint, id, 1, {});
    EXPECT_EQ(row(sender_state, id).status, TransferStatus::Failed);
    // No thread was started in this test: the connection fails before there is anything to accept.
    EXPECT_EQ(events(sender_state).at(0).detail, "Connection refused");
}

TEST_F(Loopback, SilentConnectionIsReportedWithTheRemoteAddress) {
    options.timings.silent_sender = 200ms;
    serve_one();
    // Has to stay open until the join. Closing it earlier would end the wait through a disconnect
    // instead of the 200 ms limit.
    auto idle = sys::TcpStream::connect(address(), 5s);
    ASSERT_TRUE(idle);
    server.join();
    auto received = events(receiver_state);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].kind, LanEventKind::Failure);
    EXPECT_EQ(received[0].peer, "127.0.0.1");
}

TEST_F(Loopback, ForeignProgramIsReportedBySender) {
    // Takes the place of serve_one: it accepts on the same listener but answers with an HTTP reply
    // instead of the handshake.
    std::thread foreign([this] {
        auto stream = listener.accept();
        if (!stream)
            return;
        std::string hello = "HTTP/1.1 400 Bad Request\r\n\r\n" + std::string(20, ' ');
        (void)stream->write_all({reinterpret_cast<const std::uint8_t *>(hello.data()), hello.size()});
        // Reads once before closing, so that the connection does not end before the sender has
        // sent something.
        std::uint8_t sink[64];
        (void)stream->read_some(sink);
    });
    lan_send_text_for_testing("Máy gửi", "hi", "Máy nhận", address(), sender_state, repaint, {});
    foreign.join();
    // The sender must recognise that the reply is not its protocol and say so, rather than show a
    // general read error.
    EXPECT_EQ(events(sender_state).at(0).detail, "máy kia dùng phiên bản Orvi khác");
}

// A sender that speaks the protocol but sends whatever the test wants.
} // namespace
} // namespace orvi
