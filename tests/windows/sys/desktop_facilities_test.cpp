// The tray icon, the keyboard hook, the island window's styles and region, and what Wine cannot
// show (display affinity, hook events), which is skipped there with the reason.

#include "sys/keyboard_hook.h"
#include "sys/tray.h"
#include "sys/window.h"

#include "base/channel.h"
#include "windows/sys/wine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace orvi {
namespace {

using namespace std::chrono_literals;

// Polls on the calling thread, so a condition may safely write to the test's locals. It is for
// results that another thread or the shell brings about at an unknown moment.
template <typename F> bool wait_for(F condition) {
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         std::chrono::steady_clock::now() < deadline;) {
        if (condition())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(Win32Tray, IconIsAddedAndALeftClickAsksToShowOrHide) {
    auto [sender, receiver] = make_channel<bool>();
    // Atomic because the tray thread may raise it while the test reads it.
    std::atomic<int> repaints{0};
    // 32 × 32 pixels of four bytes each, 4096 bytes in all.
    std::vector<std::uint8_t> icon(32 * 32 * 4, 200);
    sys::start_tray_thread(
        std::move(sender), [&] { ++repaints; }, icon);

    HWND tray = nullptr;
    ASSERT_TRUE(wait_for([&] {
        // Message-only windows are left out of an ordinary search, hence HWND_MESSAGE as the
        // parent. The handle found is kept for the steps below.
        return (tray = FindWindowExW(HWND_MESSAGE, nullptr, L"OrviTray", L"OrviTray"));
    })) << "the message-only window \"OrviTray\" exists";
    // Modifying an icon succeeds only when the shell holds it.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = tray;
    // The shell knows an icon by its window and number together, so both must equal those it was
    // added with.
    data.uID = 1;
    data.uFlags = NIF_TIP;
    wcscpy(data.szTip, L"Orvi");
    // Retried because the window can exist a moment before its icon has been added.
    EXPECT_TRUE(wait_for([&] { return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE; }));

    // Posts what the shell would send for a click: the icon's number and the mouse message. No
    // real pointer is needed.
    PostMessageW(tray, WM_APP + 1, 1, WM_LBUTTONUP);
    auto command = receiver.recv_for(20s);
    ASSERT_TRUE(command);
    EXPECT_FALSE(*command.value) << "false asks to show or hide the island";
    // The repaint may follow the command, so it is waited for rather than read at once.
    EXPECT_TRUE(wait_for([&] { return repaints.load() == 1; }));

    // Other mouse messages do nothing.
    PostMessageW(tray, WM_APP + 1, 1, WM_MOUSEMOVE);
    // Timeout, unlike a closed channel, also shows that the tray thread still holds its sender.
    EXPECT_EQ(receiver.recv_for(300ms).status, RecvStatus::Timeout);
}

// A plain top-level window as the island's stand-in.
struct IslandWindow : ::testing::Test {
    HWND hwnd = nullptr;
    void SetUp() override {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"OrviIslandTest";
        // The class outlives the test that registered it, so a later registration in the same
        // process fails harmlessly; only the window's creation is checked.
        RegisterClassW(&window_class);
        // Without WS_VISIBLE the window starts hidden, so its being visible later is the work of
        // window_place.
        hwnd = CreateWindowExW(0, L"OrviIslandTest", L"Orvi Island", WS_POPUP, 0, 0, 660, 440, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(hwnd, nullptr);
    }
    void TearDown() override {
        if (hwnd)
            DestroyWindow(hwnd);
    }
    sys::NativeWindow native() const { return {0, reinterpret_cast<std::uintptr_t>(hwnd)}; }
};

TEST_F(IslandWindow, ToolStyleTopmostRegionAndPassThrough) {
    EXPECT_FALSE(sys::window_has_tool_style(native()));
    sys::window_add_tool_style(native());
    EXPECT_TRUE(sys::window_has_tool_style(native()));

    sys::window_place(native(), 100, 0, 660, 440);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.right - rect.left, 660);

    // The region is measured from the window's own corner, not the desktop's. These 200 × 40
    // pixels sit in the middle of the 660 wide window, since (660 - 200) / 2 is 230.
    sys::window_set_region(native(), 230, 6, 430, 46);
    // GetWindowRgn copies into a region that already exists, so an empty one is made first.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetWindowRgn(hwnd, region), SIMPLEREGION);
    RECT box{};
    GetRgnBox(region, &box);
    EXPECT_EQ(box.left, 230);
    EXPECT_EQ(box.top, 6);
    EXPECT_EQ(box.right, 430);
    EXPECT_EQ(box.bottom, 46);
    // An empty region differs from none: without a region the whole window would show.
    sys::window_set_region(native(), 0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(hwnd, region), NULLREGION) << "an empty rectangle hides the whole window";
    // This is the test's own copy; the region that was set belongs to the window.
    DeleteObject(region);

    sys::window_set_mouse_passthrough(native(), true);
    EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    sys::window_set_mouse_passthrough(native(), false);
    EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
}

TEST_F(IslandWindow, ExcludedFromCapture) {
    sys::window_exclude_from_capture(native());
    DWORD affinity = 0;
    BOOL read = GetWindowDisplayAffinity(hwnd, &affinity);
    // A failed read or an affinity of 0 is excused under Wine only; on Windows it fails the test.
    if (testing::running_under_wine() && (!read || affinity == 0))
        GTEST_SKIP() << "not checked under Wine: SetWindowDisplayAffinity fails there (error 8); the "
                        "call is made whenever ORVI_ALLOW_CAPTURE is absent, which the frame tests show";
    ASSERT_TRUE(read);
    EXPECT_EQ(affinity, 0x11u);
}

TEST(Win32KeyboardHook, HookIsInstalledAndDoubleCtrlWakes) {
    std::atomic<int> wakes{0};
    sys::start_keyboard_hook_thread([&] { ++wakes; });
    // Gives the new thread time to install its hook, as keys sent earlier would not reach it.
    std::this_thread::sleep_for(200ms);
    INPUT inputs[4] = {};
    // Even entries press and odd ones release, which makes two complete taps of the left Ctrl key.
    for (int i = 0; i < 4; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = VK_LCONTROL;
        inputs[i].ki.dwFlags = i % 2 ? KEYEVENTF_KEYUP : 0;
    }
    // Sending all four in one call keeps other input from slipping in between them.
    SendInput(4, inputs, sizeof(INPUT));
    bool woke = wait_for([&] { return wakes.load() > 0; });
    // The skip needs both Wine and a missing wake, so if Wine does deliver the keys, the check
    // below still runs.
    if (!woke && testing::running_under_wine())
        GTEST_SKIP() << "not checked under Wine: it installs WH_KEYBOARD_LL but does not pass injected "
                        "keys to it; the double-Ctrl rules are tested on the portable detector";
    EXPECT_TRUE(woke);
}

} // namespace
} // namespace orvi
