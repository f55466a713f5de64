// The media watcher against real MPRIS players on a private session bus.

#include "media/media_watcher.h"

#include "support/process.h"
#include "support/session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <utility>

namespace orvi {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::DbusSession;
using testing::run;
using testing::wait_until;

// A change in the player shows within one wait for a command plus one read.
constexpr auto follow_time = 2s;

const std::string player_script = std::string(ORVI_MEDIA_TEST_DIR) + "/mpris_test_player.py";

class TestPlayer {
public:
    TestPlayer(const DbusSession &bus, std::string name, std::string identity)
        : m_bus(bus), m_name(std::move(name)),
          m_process(std::vector<std::string>{"/usr/bin/python3", player_script, m_name, std::move(identity)},
                    bus.env()) {
        bool ready = wait_until([&] { return m_process.out().find("ready\n") != std::string::npos; }, 20s);
        if (!ready)
            throw std::runtime_error("test player did not start: " + m_process.err());
    }

    const std::string &name() const { return m_name; }

    // What it plays: artists separated by "|", status "Playing", "Paused" or "Stopped".
    void set(const std::string &title, const std::string &artists, const std::string &status) {
        auto result =
            run({"dbus-send", "--session", "--print-reply", "--dest=org.mpris.MediaPlayer2." + m_name,
                 "/org/mpris/MediaPlayer2", "org.orvi.TestPlayer.Set", "string:" + title, "string:" + artists,
                 "string:" + status},
                m_bus.env(), 10s);
        ASSERT_EQ(result.exit_code, 0) << result.err;
    }

    // The transport methods it received, one per line, in order.
    std::string received() const {
        std::string out = m_process.out();
        auto start = out.find("ready\n");
        return start == std::string::npos ? std::string() : out.substr(start + 6);
    }

    void quit() { m_process.terminate(); }

private:
    const DbusSession &m_bus;
    std::string m_name;
    ChildProcess m_process;
};

class MediaWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The watcher finds the bus the way the program does, through the environment.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
        repaint.set_waker([this] {
            repaints.fetch_add(1);
            repaint.take_deadline(); // so that the next request wakes again
        });
    }

    void start_watcher() {
        auto channel = make_channel<MediaCommand>();
        commands = std::move(channel.sender);
        watcher = std::async(std::launch::async, media_watcher, std::move(channel.receiver),
                             std::as_const(now_playing), repaint);
    }

    void TearDown() override {
        if (!watcher.valid())
            return;
        commands = Sender<MediaCommand>(); // closing the channel ends the watcher
        EXPECT_EQ(watcher.wait_for(5s), std::future_status::ready) << "the watcher outlived its channel";
        watcher.get();
    }

    bool shows(const std::optional<NowPlaying> &expected, std::chrono::milliseconds timeout = follow_time) {
        return wait_until([&] { return now_playing.snapshot() == expected; }, timeout);
    }

    DbusSession bus;
    Shared<std::optional<NowPlaying>> now_playing;
    RepaintHandle repaint;
    std::atomic<int> repaints{0};
    Sender<MediaCommand> commands;
    std::future<void> watcher;
};

TEST_F(MediaWatcherTest, FollowsTitleArtistsAndStatus) {
    TestPlayer player(bus, "orvitest", "Orvi Test Player");
    player.set("Nơi này có anh", "Sơn Tùng M-TP|Mỹ Tâm", "Playing");

    // It is a real MPRIS player: playerctl sees it and reads the same metadata.
    auto listed = run({"playerctl", "-l"}, bus.env(), 10s);
    EXPECT_NE(listed.out.find("orvitest"), std::string::npos) << listed.out << listed.err;
    auto title = run({"playerctl", "-p", "orvitest", "metadata", "title"}, bus.env(), 10s);
    EXPECT_EQ(title.out, "Nơi này có anh\n");

    start_watcher();
    EXPECT_TRUE(shows(NowPlaying{"Nơi này có anh", "Sơn Tùng M-TP, Mỹ Tâm", "Orvi Test Player", true}));

    player.set("Chúng ta của hiện tại", "", "Paused");
    EXPECT_TRUE(shows(NowPlaying{"Chúng ta của hiện tại", "", "Orvi Test Player", false}));

    // Playing without a title is nothing to show.
    player.set("", "Sơn Tùng M-TP", "Playing");
    EXPECT_TRUE(shows(std::nullopt));

    player.set("Lạc trôi", "Sơn Tùng M-TP", "Playing");
    EXPECT_TRUE(shows(NowPlaying{"Lạc trôi", "Sơn Tùng M-TP", "Orvi Test Player", true}));

    // A player that leaves the bus takes its session with it.
    player.quit();
    EXPECT_TRUE(shows(std::nullopt));
}

TEST_F(MediaWatcherTest, ButtonCommandsReachThePlayerInOrder) {
    TestPlayer player(bus, "orvitest", "Orvi Test Player");
    player.set("Hơn cả yêu", "Đức Phúc", "Playing");
    start_watcher();
    ASSERT_TRUE(shows(NowPlaying{"Hơn cả yêu", "Đức Phúc", "Orvi Test Player", true}));

    // Sent at once, as by quick clicks: each is carried out in turn, the second next included.
    ASSERT_TRUE(commands.send(MediaCommand::Previous));
    ASSERT_TRUE(commands.send(MediaCommand::PlayPause));
    ASSERT_TRUE(commands.send(MediaCommand::Next));
    ASSERT_TRUE(commands.send(MediaCommand::Next));
    EXPECT_TRUE(wait_until([&] { return player.received() == "Previous\nPlayPause\nNext\nNext\n"; }, 10s))
        << player.received();
    // The toggle shows after the read that follows it.
    EXPECT_TRUE(shows(NowPlaying{"Hơn cả yêu", "Đức Phúc", "Orvi Test Player", false}));

    ASSERT_TRUE(commands.send(MediaCommand::PlayPause));
    EXPECT_TRUE(shows(NowPlaying{"Hơn cả yêu", "Đức Phúc", "Orvi Test Player", true}));
    EXPECT_EQ(player.received(), "Previous\nPlayPause\nNext\nNext\nPlayPause\n");
}

TEST_F(MediaWatcherTest, RepaintsOnlyWhenTheSessionChanges) {
    TestPlayer player(bus, "orvitest", "Orvi Test Player");
    player.set("Bài một", "", "Playing");
    start_watcher();
    ASSERT_TRUE(shows(NowPlaying{"Bài một", "", "Orvi Test Player", true}));
    ASSERT_TRUE(wait_until([&] { return repaints.load() == 1; }, 1s));

    // Two more reads of an unchanged session ask for nothing.
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(repaints.load(), 1);

    player.set("Bài hai", "", "Playing");
    ASSERT_TRUE(shows(NowPlaying{"Bài hai", "", "Orvi Test Player", true}));
    EXPECT_TRUE(wait_until([&] { return repaints.load() == 2; }, 1s));
    std::this_thread::sleep_for(1600ms);
    EXPECT_EQ(repaints.load(), 2);
}

TEST_F(MediaWatcherTest, PlayingPlayerIsCurrentElseFirstWithTitle) {
    TestPlayer first(bus, "alpha", "Alpha");
    TestPlayer second(bus, "beta", "Beta");
    TestPlayer untitled(bus, "aaa", "Untitled");
    untitled.set("", "", "Paused");
    first.set("Bài A", "", "Paused");
    second.set("Bài B", "", "Playing");
    start_watcher();
    EXPECT_TRUE(shows(NowPlaying{"Bài B", "", "Beta", true}));

    // Nothing plays: the first player by name that has a title.
    second.set("Bài B", "", "Paused");
    EXPECT_TRUE(shows(NowPlaying{"Bài A", "", "Alpha", false}));

    // Of two playing, the one that started last.
    first.set("Bài A", "", "Playing");
    EXPECT_TRUE(shows(NowPlaying{"Bài A", "", "Alpha", true}));
    second.set("Bài B", "", "Playing");
    EXPECT_TRUE(shows(NowPlaying{"Bài B", "", "Beta", true}));

    // Commands go to the current player only.
    ASSERT_TRUE(commands.send(MediaCommand::Next));
    EXPECT_TRUE(wait_until([&] { return second.received() == "Next\n"; }, 5s)) << second.received();
    EXPECT_EQ(first.received(), "");
}

TEST_F(MediaWatcherTest, NoPlayerShowsNothingAndCommandsGoNowhere) {
    start_watcher();
    ASSERT_TRUE(commands.send(MediaCommand::PlayPause));
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(now_playing.snapshot(), std::nullopt);
    EXPECT_EQ(repaints.load(), 0);
    EXPECT_TRUE(commands.send(MediaCommand::Next)); // the watcher still listens
}

// Without a session bus the watcher ends at once and later commands are refused.
TEST(MediaWatcherNoBus, EndsAtOnce) {
    const std::vector<std::pair<const char *, const char *>> environments[] = {
        {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvi-bus"}},
        {{"DBUS_SESSION_BUS_ADDRESS", nullptr}, {"XDG_RUNTIME_DIR", "/nonexistent"}},
        {{"DBUS_SESSION_BUS_ADDRESS", nullptr}, {"XDG_RUNTIME_DIR", nullptr}},
    };
    for (const auto &environment : environments) {
        for (const auto &[name, value] : environment) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        auto channel = make_channel<MediaCommand>();
        Shared<std::optional<NowPlaying>> now_playing;
        auto done = std::async(std::launch::async, media_watcher, std::move(channel.receiver),
                               std::as_const(now_playing), RepaintHandle());
        ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
        EXPECT_FALSE(channel.sender.send(MediaCommand::PlayPause));
        EXPECT_EQ(now_playing.snapshot(), std::nullopt);
    }
}

} // namespace
} // namespace orvi
