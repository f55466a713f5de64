// The media watcher on the Windows build's own media sessions. Under Wine, which has no session
// manager, the watcher ends at once and the island never shows a session.

#include "media/media_watcher.h"

#include "windows/sys/wine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace orvi {
namespace {

using namespace std::chrono_literals;

TEST(Win32MediaWatcher, WithoutASessionManagerItEndsAndShowsNoSession) {
    bool absent =
        !std::async(std::launch::async, [] { return sys::open_media_session_manager().has_value(); }).get();
    if (testing::running_under_wine()) {
        EXPECT_TRUE(absent) << "Wine has no GlobalSystemMediaTransportControlsSessionManager";
    }
    if (!absent)
        GTEST_SKIP() << "this Windows has a session manager: the watcher follows its sessions";

    auto commands = make_channel<MediaCommand>();
    Shared<std::optional<NowPlaying>> now_playing;
    RepaintHandle repaint;
    auto ended =
        std::async(std::launch::async, media_watcher, std::move(commands.receiver), now_playing, repaint);
    // It ends by itself, with the buttons' channel still open.
    ASSERT_EQ(ended.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(now_playing.snapshot(), std::nullopt);
    EXPECT_EQ(repaint.peek_deadline(), std::nullopt);
    // A button pressed afterwards goes nowhere, without an error.
    EXPECT_FALSE(commands.sender.send(MediaCommand::PlayPause));
}

} // namespace
} // namespace orvi
