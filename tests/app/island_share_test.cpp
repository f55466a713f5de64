// The frame update's share step: each finished job announced once, the link put on the clipboard,
// a passed check saving the server, and the 200-ms look at a running job.

#include "island_frame_fixture.h"

#include "data/data_file.h"
#include "share/share_state.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <nlohmann/json.hpp>

namespace orvi {
namespace {

// Each test plays the share job itself: it writes a result into the shared state, calls frame at a
// chosen time and reads what the frame did to the app. No job or server has to run. Members are
// destroyed in reverse order, so env goes before the folder its variables point into.
class IslandShare : public testing::IslandFrame {
protected:
    void SetUp() override {
        IslandFrame::SetUp();
        // The three variables lead into the test's own folder, so the data file of these tests is
        // config/Orvi/data.json below it, and the key folder belongs below data.
        env.set("HOME", (home / "home").string());
        env.set("XDG_CONFIG_HOME", (home / "config").string());
        env.set("XDG_DATA_HOME", (home / "data").string());
    }
    // Stands in for a job that has just ended. The guard s lives to the end of the function, so
    // the state is unlocked again before the test draws a frame.
    void report(ShareStatus status) {
        auto s = app.share.lock();
        s->status = std::move(status);
        s->notify = true;
    }

    testing::TempDir home;
    testing::ScopedEnv env;
};

TEST_F(IslandShare, EachResultIsAnnouncedOnce) {
    app.send_files = {"/tmp/a.txt"};
    report(ShareReceived{"một tên file rất rất dài để bị cắt ngắn.pdf"});
    frame(1.0);
    ASSERT_TRUE(app.notice.has_value());
    EXPECT_EQ(app.notice->title, "Đã nhận file");
    // The first 28 characters are kept, counted as letters and not bytes, and the blank before the
    // cut stays in front of the ellipsis.
    EXPECT_EQ(app.notice->body, "một tên file rất rất dài để …");
    // A received file is shown for 1.8 s (1.0 + 1.8); the sent link below stays for 3.2 s (3.0 +
    // 3.2).
    EXPECT_DOUBLE_EQ(app.notice->until, 2.8);
    // The frame clears notify but leaves the status. The frame at 1.1 therefore still sees
    // ShareReceived and yet announces nothing.
    EXPECT_FALSE(app.share.snapshot().notify);
    app.notice.reset();
    frame(1.1);
    EXPECT_FALSE(app.notice.has_value()) << "announced once";
    // Receiving a file leaves the list of files to send alone; it is ShareSent, further down, that
    // empties it.
    EXPECT_EQ(app.send_files.size(), 1u);

    report(ShareError{"Không kết nối được máy chủ: Connection Failed"});
    frame(2.0);
    EXPECT_EQ(app.notice->title, "Gửi qua Internet");
    // An error gets more room than a file name: 36 characters before the ellipsis.
    EXPECT_EQ(app.notice->body, "Không kết nối được máy chủ: Connecti…");

    report(ShareSent{"https://h/s/id#key", "123456", 24});
    frame(3.0);
    EXPECT_EQ(app.notice->title, "Đã chép link");
    EXPECT_EQ(app.notice->body, "Dán cho người nhận");
    EXPECT_DOUBLE_EQ(app.notice->until, 6.2);
    EXPECT_TRUE(app.send_files.empty());
    // The status stays for the tab to show.
    EXPECT_TRUE(std::holds_alternative<ShareSent>(app.share.snapshot().status));
}

TEST_F(IslandShare, PassedCheckSavesTheTrimmedServerAndClosesTheForm) {
    app.share_setup = true;
    app.share_url_input = "  http://127.0.0.1:9/  ";
    app.share_token_input = " mã \t";
    {
        // The inner block ends the guard's life before frame runs the share step on the same
        // state.
        auto s = app.share.lock();
        s->server_info = "Mỗi file tối đa 64.0 MB";
        s->connected = true;
    }
    frame(5.0);
    EXPECT_FALSE(app.share_setup);
    // Only the blanks around the input go; the final slash is kept as typed.
    EXPECT_EQ(app.data.settings.share_url, "http://127.0.0.1:9/");
    EXPECT_EQ(app.data.settings.share_token, "mã");
    ASSERT_TRUE(app.notice.has_value());
    EXPECT_EQ(app.notice->title, "Đã kết nối");
    EXPECT_EQ(app.notice->body, "Mỗi file tối đa 64.0 MB");
    EXPECT_DOUBLE_EQ(app.notice->until, 8.2);
    // Like notify, the flag is taken back by the frame that acts on it, so one passed check saves
    // once.
    EXPECT_FALSE(app.share.snapshot().connected);
    auto saved = nlohmann::json::parse(testing::read_file(home / "config" / "Orvi" / "data.json"));
    EXPECT_EQ(saved["settings"]["share_url"], "http://127.0.0.1:9/");
    EXPECT_NE(saved["settings"]["share_token"], "mã") << "the access code is stored protected";
}

// The user's key cannot be made (its folder's place holds a file): the new code is neither
// written in plain nor dropped in silence.
TEST_F(IslandShare, ACodeThatCannotBeProtectedIsKeptForTheRunAndTheUserIsTold) {
    testing::write_file(home / "config" / "Orvi" / "data.json", R"({"settings": {"share_token": "cũ"}})");
    // Loading the file first makes the settings in memory start from the same old code as the
    // disk.
    app.data = load_data();
    testing::write_file(home / "data", "a file where the key folder belongs");
    app.share_setup = true;
    app.share_url_input = "http://127.0.0.1:9";
    app.share_token_input = "mã-mới";
    // The guard is a temporary here and is gone at the end of the statement.
    app.share.lock()->connected = true;
    frame(5.0);

    ASSERT_TRUE(app.notice.has_value());
    EXPECT_EQ(app.notice->title, "Chưa lưu được mã truy cập");
    EXPECT_EQ(app.notice->body, "Not a directory") << "the system's reason";
    EXPECT_FALSE(app.share_setup);
    EXPECT_EQ(app.data.settings.share_token, "mã-mới") << "kept for this run";
    std::string saved = testing::read_file(home / "config" / "Orvi" / "data.json");
    EXPECT_EQ(saved.find("mã-mới"), std::string::npos) << "never written in plain";
    // The old code is still in the file, so the failed protection did not overwrite it with an
    // empty or plain value.
    EXPECT_EQ(nlohmann::json::parse(saved)["settings"]["share_token"], "cũ");
}

TEST_F(IslandShare, ARunningJobIsLookedAtEvery200ms) {
    app.data.settings.auto_dormant = false;
    // Let the pill's animation come to rest, so that no other timer asks for an early frame.
    double t = 0;
    std::optional<double> idle_delay;
    // Runs at most 600 frames, 10 s of drawn time, and stops once the next wanted frame is over
    // 0.2 s away. After that a delay of exactly 0.2 can only come from the job.
    for (int i = 0; i < 600 && !(idle_delay && *idle_delay > 0.2); ++i, t += 1.0 / 60)
        idle_delay = frame(t).earliest_repaint;
    ASSERT_TRUE(idle_delay && *idle_delay > 0.2);
    share_status_set_busy(app.share, "Đang tải lên…");
    ui::Frame f = frame(t);
    ASSERT_TRUE(f.earliest_repaint.has_value());
    EXPECT_DOUBLE_EQ(*f.earliest_repaint, 0.2);
    // Hidden, the job's timer still runs.
    app.hidden = true;
    f = frame(t + 0.2);
    ASSERT_TRUE(f.earliest_repaint.has_value());
    // An upper bound is enough here, since another timer may ask for a frame sooner.
    EXPECT_LE(*f.earliest_repaint, 0.2);
}

} // namespace
} // namespace orvi
