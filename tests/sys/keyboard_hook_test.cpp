#include "sys/keyboard_hook.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "support/x_desktop.h"

#include <atomic>
#include <thread>

namespace orvi::sys {
namespace {

using namespace orvi::testing;
using namespace std::chrono_literals;

// The wake link is set once per process; every test counts on the same callback.
std::atomic<int>& wakes() {
    static std::atomic<int> count{0};
    return count;
}

class KeyboardHook : public ::testing::Test {
protected:
    void SetUp() override {
        start_keyboard_hook_thread([] { ++wakes(); });
        // Let the thread connect and select its events before the first key is typed.
        std::this_thread::sleep_for(700ms);
    }

    void type(std::vector<std::string> args) {
        args.insert(args.begin(), {"xdotool", "key"});
        auto r = run(args, m_desk.env(), 10s);
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    // Whether `keys` woke the island, waiting long enough for a late wake to show.
    bool wakes_on(std::vector<std::string> keys) {
        int before = wakes();
        type(std::move(keys));
        wait_until([&] { return wakes() > before; }, 1500ms);
        return wakes() > before;
    }

    XDesktop m_desk{XDesktop::WindowManager::Bare};
};

TEST_F(KeyboardHook, TwoQuickCtrlTapsWake) {
    EXPECT_TRUE(wakes_on({"Control_L", "Control_L"}));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(wakes_on({"Control_L", "Control_R"}));
}

TEST_F(KeyboardHook, CombinationsAndSlowTapsDoNot) {
    EXPECT_FALSE(wakes_on({"ctrl+c", "Control_L"}));
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(wakes_on({"--delay", "600", "Control_L", "Control_L"}));
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(wakes_on({"Control_L", "a", "Control_L"}));
}

TEST_F(KeyboardHook, KeysStillReachTheFocusedWindow) {
    // xdotool types into the window with the focus; the detector must not have grabbed anything.
    Window w = m_desk.open_window("Soạn thảo");
    XSelectInput(m_desk.dpy(), w, KeyPressMask);
    XSetInputFocus(m_desk.dpy(), w, RevertToParent, CurrentTime);
    XSync(m_desk.dpy(), False);
    EXPECT_TRUE(wakes_on({"Control_L", "Control_L"}));
    bool got = wait_until(
        [&] {
            while (XPending(m_desk.dpy())) {
                XEvent e;
                XNextEvent(m_desk.dpy(), &e);
                if (e.type == KeyPress)
                    return true;
            }
            return false;
        },
        3s);
    EXPECT_TRUE(got);
}

TEST(KeyboardHookServer, GoingAwayDoesNotEndTheProcess) {
    {
        XDesktop desk(XDesktop::WindowManager::Bare);
        start_keyboard_hook_thread([] { ++wakes(); });
        std::this_thread::sleep_for(700ms);
    }
    // The thread's connection breaks here; the process must go on.
    std::this_thread::sleep_for(2s);
    SUCCEED();
}

} // namespace
} // namespace orvi::sys
