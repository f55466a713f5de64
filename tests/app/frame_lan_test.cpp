/*
 * Puts events and offers into the App's shared LAN state by hand, then calls take_lan_reports with
 * a chosen time, as a frame would. Events are consumed and turned into the notice, while a waiting
 * offer stays in its list and holds the island open until it is removed.
 */
#include "app/frame_lan.h"

#include "app/app.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

// The result of lock() is a temporary that ends with the statement, so nothing is still held when
// take_lan_reports runs next.
void push(App &app, LanEventKind kind, std::string peer, std::string detail) {
    app.lan.lock()->events.push_back(LanEvent{kind, std::move(peer), std::move(detail)});
}

TEST(FrameLan, EventsBecomeNoticesAndTheListIsEmptied) {
    struct Case {
        LanEventKind kind;
        std::string peer, detail, title, body;
    };
    for (const Case &c : {
             Case{LanEventKind::FilesReceived, "Máy An", "Ảnh hè.zip", "Đã nhận Ảnh hè.zip", "Máy An"},
             Case{LanEventKind::Delivered, "Máy An", "Báo cáo quý ba năm nay.pdf",
                  "Đã gửi Báo cáo quý ba năm…", "Máy An"},
             Case{LanEventKind::Failure, "192.168.100.200", "dữ liệu bị sửa đổi hoặc sai khoá",
                  "Lỗi với 192.168.100.200", "dữ liệu bị sửa đổi hoặc …"},
             Case{LanEventKind::Failure, "fe80::1234:5678:9abc:def0", "bad path", "Lỗi với fe80::1234:5678:…",
                  "bad path"},
         }) {
        App app;
        push(app, c.kind, c.peer, c.detail);
        take_lan_reports(app, 100.0);
        ASSERT_TRUE(app.notice);
        EXPECT_EQ(app.notice->title, c.title);
        EXPECT_EQ(app.notice->body, c.body);
        // A notice lasts 1.8 seconds from the time passed in: 100.0 + 1.8.
        EXPECT_DOUBLE_EQ(app.notice->until, 101.8);
        EXPECT_TRUE(app.lan.lock()->events.empty());
    }
}

// Both events are taken in one call, and the later one replaces the earlier one's notice.
TEST(FrameLan, LastEventOfAFrameKeepsTheNotice) {
    App app;
    push(app, LanEventKind::Delivered, "A", "một");
    push(app, LanEventKind::FilesReceived, "B", "hai");
    take_lan_reports(app, 1.0);
    EXPECT_EQ(app.notice->title, "Đã nhận hai");
    take_lan_reports(app, 2.0);
    EXPECT_EQ(app.notice->title, "Đã nhận hai"); // nothing new: the notice stays as it was
}

TEST(FrameLan, WaitingOfferHoldsTheIslandOpenOnTheSendTab) {
    App app;
    app.dot = true;
    // Starts on a tab other than 2, so that the switch can be seen.
    app.tab = 4;
    auto decision = make_channel<bool>();
    app.lan.lock()->offers.push_back(IncomingOffer{decision.sender, "A", "x", "123 456", 1, 3});
    take_lan_reports(app, 1.0);
    EXPECT_TRUE(app.offer_open);
    EXPECT_FALSE(app.dot);
    EXPECT_TRUE(app.expanded);
    EXPECT_TRUE(app.pinned);
    EXPECT_EQ(app.tab, 2);

    // The user moves to another tab while the offer waits: the hold does not pull them back.
    app.tab = 1;
    take_lan_reports(app, 2.0);
    EXPECT_EQ(app.tab, 1);

    // With the offers gone the pin is released, but the panel is not shut.
    app.lan.lock()->offers.clear();
    take_lan_reports(app, 3.0);
    EXPECT_FALSE(app.offer_open);
    EXPECT_FALSE(app.pinned);
    EXPECT_TRUE(app.expanded); // closes later by the leave timer
}

} // namespace
} // namespace orvi
