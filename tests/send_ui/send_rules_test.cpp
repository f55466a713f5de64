/*
 * Checks the rules behind the send screen and the actions that prepare an outgoing batch. The
 * SendRules tests feed plain values to functions that return texts, colours, widths and fractions,
 * then pass a filled LanState through copy_lan_tab to see what is kept for display. The
 * SendActions tests plan a batch from real files in a temporary folder and add rows to a LanState.
 * Transfer rows are held newest first, and both the adding and the copying depend on that order.
 */
#include "send_ui/send_actions.h"
#include "send_ui/send_rules.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(SendRules, SomethingToSendNeedsAPathOrANonBlankText) {
    struct Case {
        std::vector<fs::path> files;
        std::string text;
        bool expected;
    };
    const Case cases[] = {
        {{}, "", false},       {{}, " \t\n\u3000\u00a0", false}, // only blanks, Unicode ones included
        {{}, "  chào ", true}, {{"/a"}, "", true},
        {{"/a"}, "chữ", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(has_something_to_send(c.files, c.text), c.expected) << c.text;
    EXPECT_EQ(std::string(peer_tile_hint(false)), "Thả file lên đảo hoặc gõ chữ trước");
    EXPECT_EQ(std::string(peer_tile_hint(true)), "Bấm để gửi tới máy này");
}

TEST(SendRules, StagedPathsMakeTheHeadingTheNamesAndTheLabel) {
    std::vector<fs::path> five = {"/x/a", "/x/b", "/x/c", "/x/d", "/x/e"};
    EXPECT_EQ(send_heading_text(five.size()), "Sẵn sàng gửi 5 mục");
    // Four names are shown and the remainder is counted, so five paths end in +1 and four have no
    // suffix.
    EXPECT_EQ(staged_names_line(five), "a, b, c, d +1");
    EXPECT_EQ(batch_label(five), "5 mục");
    std::vector<fs::path> four(five.begin(), five.begin() + 4);
    EXPECT_EQ(staged_names_line(four), "a, b, c, d");
    // A single path is labelled with its last component, whether folder or file; two or more
    // become a count.
    EXPECT_EQ(batch_label(std::vector<fs::path>{"/home/u/Photos"}), "Photos");
    EXPECT_EQ(batch_label(std::vector<fs::path>{"/home/u/Ảnh hè.jpg"}), "Ảnh hè.jpg");
    EXPECT_EQ(batch_label(std::vector<fs::path>{"/x/a", "/x/b"}), "2 mục");
}

TEST(SendRules, TileWidthIsAThirdOfTheRowLessTheGaps) {
    EXPECT_EQ(peer_tile_width(536), 173);
    EXPECT_EQ(peer_tile_width(537), 173); // floored
    // The gaps alone are wider than this row, so the width stops at 0 instead of going negative.
    EXPECT_EQ(peer_tile_width(10), 0);
}

TEST(SendRules, AvatarLetterIsTheFirstCharacterUnchanged) {
    EXPECT_EQ(peer_initial("laptop"), "l");
    // The first character takes several bytes in UTF-8; cutting after one byte would leave invalid
    // text.
    EXPECT_EQ(peer_initial("Ắc quy"), "Ắ");
    EXPECT_EQ(peer_initial(""), "?");
}

TEST(SendRules, EveryStatusHasItsStateTextAndBarColour) {
    constexpr ui::Color accent{45, 160, 255, 255}, green{60, 210, 130, 255}, red{230, 80, 90, 255};
    struct Case {
        TransferStatus status;
        std::string code;
        std::string text;
        ui::Color color;
    };
    // Connecting has two texts: before a code exists, and while the other side is asked to accept.
    // The bar colour depends on the status alone.
    const Case cases[] = {
        {TransferStatus::Connecting, "", "Đang kết nối…", accent},
        {TransferStatus::Connecting, "123 456", "Chờ nhận · mã 123 456", accent},
        {TransferStatus::Transferring, "123 456", "1 KB / 2 KB", accent},
        {TransferStatus::Done, "123 456", "Xong · 2 KB", green},
        {TransferStatus::Refused, "123 456", "Bị từ chối", red},
        {TransferStatus::Failed, "", "Lỗi", red},
    };
    for (const auto& c : cases) {
        Transfer row;
        row.status = c.status;
        row.verify_code = c.code;
        // Half of the total, so the Done text of 2 KB shows that it is taken from total and not
        // from the bytes counted so far.
        row.bytes_done = 1024;
        row.total = 2048;
        EXPECT_EQ(transfer_state_text(row), c.text);
        EXPECT_EQ(transfer_bar_color(c.status), c.color) << c.text;
    }
}

TEST(SendRules, BarFillFollowsTheBytesAndIsFullForAnEmptyBatch) {
    Transfer row;
    row.total = 0;
    // With a total of zero there is nothing to divide by, so the bar counts as full.
    EXPECT_EQ(transfer_bar_fraction(row), 1.0f);
    row.total = 400;
    EXPECT_EQ(transfer_bar_fraction(row), 0.0f); // a refused batch: no file byte was sent
    row.bytes_done = 100;
    EXPECT_FLOAT_EQ(transfer_bar_fraction(row), 0.25f);
    row.bytes_done = 900;
    // 900 of 400 would be 2.25; the fraction is capped at 1.
    EXPECT_EQ(transfer_bar_fraction(row), 1.0f);
}

TEST(SendRules, TheCopyKeepsRecentPeersByNameAndTheSixNewestRows) {
    // One fixed instant is used for the peers and for the copy, so the ages below are exact
    // however slowly the test runs.
    auto now = std::chrono::steady_clock::now();
    LanState state;
    state.device_name = "máy này";
    state.listening = true;
    state.peers["id-c"] = Peer{"cúc", now - 11900ms, 47821, {}};
    state.peers["id-a"] = Peer{"an", now - 1s, 47821, {}};
    // Exactly 12 seconds is already too old, while 11.9 seconds is kept. Two peers may share a
    // name, since the map is keyed by device id.
    state.peers["id-old"] = Peer{"bình", now - 12s, 47821, {}};
    state.peers["id-b"] = Peer{"an", now, 47821, {}};
    // Added from 9 down to 1 to match the newest-first order; the copy takes the first six, which
    // are 9 to 4.
    for (std::uint64_t id = 9; id >= 1; --id)
        state.transfers.push_back(Transfer{.label = std::to_string(id), .transfer_id = id});
    state.offers.push_back(IncomingOffer{{}, "bạn", "Ảnh", "111 222", 10, 5});

    LanTabCopy copy = copy_lan_tab(state, now);
    ASSERT_EQ(copy.peers.size(), 3u);
    EXPECT_EQ(copy.peers[0].peer.device_name, "an");
    EXPECT_EQ(copy.peers[1].peer.device_name, "an");
    EXPECT_EQ(copy.peers[2].device_id, "id-c");
    ASSERT_EQ(copy.transfers.size(), 6u);
    EXPECT_EQ(copy.transfers.front().transfer_id, 9u);
    EXPECT_EQ(copy.transfers.back().transfer_id, 4u);
    ASSERT_EQ(copy.offers.size(), 1u);
    EXPECT_EQ(copy.offers[0].verify_code, "111 222");
    EXPECT_EQ(copy.device_name, "máy này");
    EXPECT_TRUE(copy.listening);
}

TEST(SendActions, ABatchListsEveryStagedPathAgainstItsOwnParent) {
    testing::TempDir temp;
    fs::create_directories(temp / "Ảnh" / "Đà Lạt");
    fs::create_directories(temp / "trống");
    // The temporary stream closes at the end of the statement, so the five bytes are on disk
    // before the batch is planned.
    std::ofstream(temp / "Ảnh" / "Đà Lạt" / "hồ.jpg") << "12345";
    std::ofstream(temp / "ghi chú.txt") << "abc";

    // Names are relative to the parent of each staged path, so the folder's own name stays in
    // front. The empty folder adds no item but still counts in the label, and the total is 5 + 3 =
    // 8 bytes.
    auto batch = plan_file_batch({temp / "Ảnh", temp / "ghi chú.txt", temp / "trống"});
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->items.size(), 2u);
    EXPECT_EQ(batch->items[0].rel, "Ảnh/Đà Lạt/hồ.jpg");
    EXPECT_EQ(batch->items[1].rel, "ghi chú.txt");
    EXPECT_EQ(batch->total, 8u);
    EXPECT_EQ(batch->label, "3 mục");

    // A batch without a single file gives no result, whether the folder is empty or the path does
    // not exist.
    EXPECT_FALSE(plan_file_batch({temp / "trống"}));
    EXPECT_FALSE(plan_file_batch({temp / "gone"}));
}

TEST(SendActions, OutgoingRowsShareTheNumberingAndGoFirst) {
    LanState state;
    state.last_id = 4; // an incoming offer took 4
    // The item list is empty on purpose: the row takes its size from the batch total of 77 and
    // does not add up the items.
    PlannedBatch batch{{}, "Photos", 77};
    EXPECT_EQ(add_outgoing_row(state, "bạn", batch), 5u);
    EXPECT_EQ(add_outgoing_row(state, "bạn", batch), 6u);
    ASSERT_EQ(state.transfers.size(), 2u);
    // The later row is at the front. copy_lan_tab keeps rows from that end, so appending at the
    // back would hide new transfers once six exist.
    const Transfer& row = state.transfers.front();
    EXPECT_EQ(row.transfer_id, 6u);
    EXPECT_TRUE(row.outgoing);
    EXPECT_EQ(row.status, TransferStatus::Connecting);
    EXPECT_EQ(row.total, 77u);
    EXPECT_TRUE(row.verify_code.empty());
    EXPECT_FALSE(row.save_dir);
    EXPECT_EQ(state.last_id, 6u);
}

} // namespace
} // namespace orvi
