#include "sys/keyboard_hook.h"

#include "sys/desktop_links.h"
#include "sys/hook_state.h"

#include <windows.h>

#include <thread>

namespace orvi::sys {

namespace {

bool is_ctrl(DWORD vk) {
    return vk == VK_LCONTROL || vk == VK_RCONTROL || vk == VK_CONTROL;
}

// Feeds the double-Ctrl detector and always passes the event on: no key is ever swallowed.
LRESULT CALLBACK low_level_keyboard_proc(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        const auto* info = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
        bool down = wparam == WM_KEYDOWN || wparam == WM_SYSKEYDOWN;
        keyboard_hook_event(KeyEvent{is_ctrl(info->vkCode) ? KeyKind::Ctrl : KeyKind::Other,
                                     down ? KeyMotion::Down : KeyMotion::Up, info->time});
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

void keyboard_hook_thread() {
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, low_level_keyboard_proc, GetModuleHandleW(nullptr), 0);
    if (!hook)
        return;
    // The message loop is what lets Windows call the hook.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    UnhookWindowsHookEx(hook);
}

} // namespace

void start_keyboard_hook_thread(std::function<void()> wake) {
    set_wake_link(std::move(wake));
    std::thread(keyboard_hook_thread).detach();
}

} // namespace orvi::sys
