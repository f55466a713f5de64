// The media sessions of the Windows Runtime. Wine has no session manager: there the facility must
// report it absent with a text and leave the thread as it found it; where Windows has one, the
// declared interfaces are checked against the objects the runtime hands out.

#include "sys/media_session.h"

#include "sys/win32/com.h"
#include "sys/win32/winrt_media_control.h"
#include "sys/win32/winrt_runtime.h"
#include "windows/sys/fresh_thread.h"
#include "windows/sys/wine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>

namespace orvi {
namespace {

using namespace sys::win32;
using namespace sys::win32::media_control;
using namespace std::chrono_literals;

// Opens the session manager, reads and commands the current session, then checks the declared
// interface ids against live objects. Each body runs on a fresh thread, so the apartment it joins
// or leaves is not mixed up with the test runner's own thread. How far a case gets depends on the
// machine: without a manager or a playing program, the later checks are skipped. The last case
// goes past the sys functions to the runtime itself, where each object is obtained from the one
// before: factory, request, manager, session, properties.
TEST(Win32MediaSessions, WineHasNoManagerAndSaysSo) {
    if (!testing::running_under_wine())
        GTEST_SKIP() << "Windows may have a session manager; the next cases cover both";
    testing::on_fresh_thread([] {
        auto manager = sys::open_media_session_manager();
        ASSERT_FALSE(manager.has_value());
        EXPECT_TRUE(manager.error().starts_with("no media session manager: ")) << manager.error();
        // Something must follow the prefix; the prefix alone would tell the user no reason.
        EXPECT_GT(manager.error().size(), std::string("no media session manager: ").size());
    });
}

TEST(Win32MediaSessions, OpeningLeavesTheApartmentAndNoSessionIsHarmless) {
    testing::on_fresh_thread([] {
        // Repeated so that a join left behind by any one open shows up in the check after the
        // loop. The manager is local to a round and is destroyed before that check.
        for (int round = 0; round < 3; ++round) {
            auto manager = sys::open_media_session_manager();
            if (!manager) {
                EXPECT_FALSE(manager.error().empty());
                continue;
            }
            // Changes are seen by reading again.
            EXPECT_FALSE(sys::watch_media_sessions(*manager, [] {}));
            // Commands go to the current session only; with none they go nowhere. A user's
            // playing music is left alone.
            if (!sys::read_current_media_session(*manager)) {
                for (auto control : {sys::MediaControl::TogglePlayPause, sys::MediaControl::SkipNext,
                                     sys::MediaControl::SkipPrevious})
                    sys::send_media_control(*manager, control);
                // With no session to receive them, the three commands must not bring one into
                // being.
                EXPECT_EQ(sys::read_current_media_session(*manager), std::nullopt);
            }
        }
        // Every open, failed or not, has left the apartment it joined: joining now is the first.
        HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // S_OK is returned only for the thread's first join. An apartment still joined would give
        // S_FALSE, or RPC_E_CHANGED_MODE if it was of the other kind.
        EXPECT_EQ(joined, S_OK);
        // S_FALSE counts as success too and needs its own CoUninitialize, so the test is for
        // success, not for S_OK.
        if (SUCCEEDED(joined))
            CoUninitialize();
    });
}

TEST(Win32MediaSessions, DeclaredInterfacesAreTheRuntimes) {
    testing::on_fresh_thread([] {
        // Declared first so that it is destroyed last: the interface pointers below must be
        // released while the thread is still in its apartment.
        ComApartment apartment;
        ASSERT_TRUE(apartment.usable());
        auto runtime = WindowsRuntime::load();
        ASSERT_TRUE(runtime.has_value()) << runtime.error();
        ComPtr<IGlobalSystemMediaTransportControlsSessionManagerStatics> statics;
        HRESULT found =
            runtime->activation_factory(manager_class_name, iid_manager_statics, statics.out_void());
        // Only these two codes mean that the class is not there, and skip the case. Another
        // failure goes on to the assertion below and fails the test. The skip returns from this
        // lambda, not from the test body, which has nothing after it.
        if (found == REGDB_E_CLASSNOTREG || found == CLASS_E_CLASSNOTAVAILABLE) {
            if (testing::running_under_wine())
                GTEST_SKIP()
                    << "not checked under Wine: it has no GlobalSystemMediaTransportControlsSessionManager";
            GTEST_SKIP() << "this Windows (before 10 1809) has no session manager";
        }
        ASSERT_EQ(found, S_OK);

        ComPtr<ManagerRequest> request;
        ASSERT_EQ(statics->RequestAsync(request.out()), S_OK);
        // Asks the live object for the declared id; an id that the object does not know fails
        // here.
        EXPECT_TRUE(request.query<ManagerRequest>(iid_manager_request));
        ComPtr<IGlobalSystemMediaTransportControlsSessionManager> manager;
        // S_OK from RequestAsync means only that the request was started. The manager itself comes
        // from this wait of at most ten seconds.
        ASSERT_EQ(async_result(request.get(), 10000ms, manager), S_OK);
        EXPECT_TRUE(manager.query<IGlobalSystemMediaTransportControlsSessionManager>(iid_manager));

        ComPtr<IGlobalSystemMediaTransportControlsSession> session;
        ASSERT_EQ(manager->GetCurrentSession(session.out()), S_OK);
        // Success with a null pointer is the answer when nothing has a session, so the call's
        // result alone does not show that there is one to use.
        if (!session)
            GTEST_SKIP() << "no player has a session: the session's interfaces are not checked";
        EXPECT_TRUE(session.query<IGlobalSystemMediaTransportControlsSession>(iid_session));
        ComPtr<MediaPropertiesRequest> properties_request;
        ASSERT_EQ(session->TryGetMediaPropertiesAsync(properties_request.out()), S_OK);
        EXPECT_TRUE(properties_request.query<MediaPropertiesRequest>(iid_media_properties_request));
        ComPtr<IGlobalSystemMediaTransportControlsSessionMediaProperties> properties;
        ASSERT_EQ(async_result(properties_request.get(), 10000ms, properties), S_OK);
        EXPECT_TRUE(properties.query<IGlobalSystemMediaTransportControlsSessionMediaProperties>(
            iid_media_properties));
        ComPtr<IGlobalSystemMediaTransportControlsSessionPlaybackInfo> playback;
        ASSERT_EQ(session->GetPlaybackInfo(playback.out()), S_OK);
        EXPECT_TRUE(
            playback.query<IGlobalSystemMediaTransportControlsSessionPlaybackInfo>(iid_playback_info));
        PlaybackStatus status{};
        ASSERT_EQ(playback->get_PlaybackStatus(&status), S_OK);
        // The value depends on what the player is doing, so only the upper bound is checked. A
        // number above Paused would point to a wrongly declared enum or method order.
        EXPECT_LE(static_cast<int>(status), static_cast<int>(PlaybackStatus::Paused));
    });
}

} // namespace
} // namespace orvi
