#include "sys/fullscreen.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "support/x_desktop.h"

#include <xcb/xcb.h>

#include <cstdlib>

#include <thread>

namespace orvi::sys {
namespace {

using namespace orvi::testing;
using namespace std::chrono_literals;

// The watcher checks every 2 s; a change must show within one check and a little slack.
constexpr auto flip_time = 5s;

struct Watched {
    std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> repaints = std::make_shared<std::atomic<int>>(0);
    void start() {
        auto r = repaints;
        start_fullscreen_watcher(flag, [r] { ++*r; });
    }
    bool becomes(bool value) {
        return wait_until([&] { return flag->load() == value; }, flip_time);
    }
    // The repaint is asked for just after the flag is set: the count is read once it has come.
    int repaints_after(int expected) {
        wait_until([&] { return repaints->load() >= expected; }, flip_time);
        return repaints->load();
    }
};

// A window made active and full screen, then the watcher started: its flag is up.
Window watched_full_screen(XDesktop& desk, Watched& watched, const std::string& title) {
    Window w = desk.open_window(title);
    EXPECT_TRUE(desk.activate(w));
    EXPECT_TRUE(desk.set_fullscreen(w, true));
    watched.start();
    EXPECT_TRUE(watched.becomes(true));
    return w;
}

TEST(FullscreenWatcher, FollowsTheActiveWindowInAndOutOfFullScreen) {
    XDesktop desk(XDesktop::WindowManager::Openbox);
    Window player = desk.open_window("Trình chiếu");
    ASSERT_TRUE(desk.activate(player));
    Watched watched;
    watched.start();
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(watched.flag->load());
    EXPECT_EQ(watched.repaints->load(), 0);

    ASSERT_TRUE(desk.set_fullscreen(player, true));
    ASSERT_TRUE(watched.becomes(true));
    EXPECT_EQ(watched.repaints_after(1), 1);

    ASSERT_TRUE(desk.set_fullscreen(player, false));
    ASSERT_TRUE(watched.becomes(false));
    EXPECT_EQ(watched.repaints_after(2), 2);
}

TEST(FullscreenWatcher, AFullScreenWindowInTheBackgroundDoesNotCount) {
    XDesktop desk(XDesktop::WindowManager::Openbox);
    Watched watched;
    watched_full_screen(desk, watched, "Phim");

    Window editor = desk.open_window("Soạn thảo");
    ASSERT_TRUE(desk.activate(editor));
    EXPECT_TRUE(watched.becomes(false));
}

TEST(FullscreenWatcher, TheIslandItselfIsNeverAFullScreenProgram) {
    XDesktop desk(XDesktop::WindowManager::Openbox);
    Window island = desk.open_window("Orvi Island");
    ASSERT_TRUE(desk.activate(island));
    ASSERT_TRUE(desk.set_fullscreen(island, true));
    Watched watched;
    watched.start();
    // Longer than the 2 s between checks, so the watcher has looked at least once more after its
    // start.
    std::this_thread::sleep_for(2500ms);
    EXPECT_FALSE(watched.flag->load());
    EXPECT_EQ(watched.repaints->load(), 0);
}

// openbox leaves _NET_ACTIVE_WINDOW naming a window that was closed when no other window is left:
// the watcher must see the window's own end, not wait for its next check.
TEST(FullscreenWatcher, TheOnlyFullScreenWindowClosingShowsTheIslandAgain) {
    XDesktop desk(XDesktop::WindowManager::Openbox);
    Watched watched;
    Window player = watched_full_screen(desk, watched, "Trình chiếu");

    XDestroyWindow(desk.dpy(), player);
    XSync(desk.dpy(), False);
    EXPECT_TRUE(watched.becomes(false));
}

// X hands a freed window id out again: a new full-screen window under the id of the one that
// was watched must be watched in its own right.
TEST(FullscreenWatcher, ANewWindowUnderAReusedIdIsWatched) {
    XDesktop desk(XDesktop::WindowManager::Openbox);
    xcb_connection_t* c = xcb_connect(desk.display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t id = xcb_generate_id(c);
    auto open_under_id = [&](const std::string& title) {
        uint32_t white = screen->white_pixel;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, 50, 50, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &white);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(title.size()), title.data());
        xcb_map_window(c, id);
        xcb_flush(c);
    };
    open_under_id("Phim");
    ASSERT_TRUE(desk.activate(id));
    ASSERT_TRUE(desk.set_fullscreen(id, true));
    Watched watched;
    watched.start();
    ASSERT_TRUE(watched.becomes(true));

    xcb_destroy_window(c, id);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip
    ASSERT_TRUE(watched.becomes(false));

    open_under_id("Phim tiếp");
    ASSERT_TRUE(desk.activate(id));
    ASSERT_TRUE(desk.set_fullscreen(id, true));
    EXPECT_TRUE(watched.becomes(true));
    xcb_disconnect(c);
}

TEST(FullscreenWatcher, WithoutAWindowManagerNothingIsFullScreen) {
    XDesktop desk(XDesktop::WindowManager::Bare);
    Window w = desk.open_window("Trình chiếu");
    Atom state = XInternAtom(desk.dpy(), "_NET_WM_STATE", False);
    Atom fullscreen = XInternAtom(desk.dpy(), "_NET_WM_STATE_FULLSCREEN", False);
    // The state is written straight onto the window, so the hint is there to be read and the flag
    // must stay false all the same.
    XChangeProperty(desk.dpy(), w, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&fullscreen), 1);
    // Makes the server process the property before the watcher starts.
    XSync(desk.dpy(), False);
    Watched watched;
    watched.start();
    std::this_thread::sleep_for(2500ms);
    EXPECT_FALSE(watched.flag->load());
}

TEST(FullscreenWatcher, LosingTheDisplayClearsTheFlagAndKeepsTheProcess) {
    // Declared outside the block so that the flag outlives the desktop, which is destroyed at the
    // closing brace.
    Watched watched;
    {
        XDesktop desk(XDesktop::WindowManager::Openbox);
        Window player = desk.open_window("Trình chiếu");
        ASSERT_TRUE(desk.activate(player));
        ASSERT_TRUE(desk.set_fullscreen(player, true));
        watched.start();
        // Without seeing true first, the false after the desktop is gone would prove nothing.
        ASSERT_TRUE(watched.becomes(true));
    }
    EXPECT_TRUE(watched.becomes(false));
}

TEST(FullscreenWatcher, NoDisplayAtAll) {
    ScopedEnv env;
    env.set("DISPLAY", ":65000");
    Watched watched;
    watched.start();
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(watched.flag->load());
}

} // namespace
} // namespace orvi::sys
