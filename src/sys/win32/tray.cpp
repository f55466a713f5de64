/*
 * Puts an icon in the notification area and serves it from a detached thread of its own. The link
 * to the rest of the program is stored before that thread starts, so its callbacks find it set.
 * The thread makes a message-only window, adds the icon and pumps messages; the shell reports
 * mouse events to that window, which activates the program or shows the menu. Menu choices are
 * therefore handled on the tray thread.
 */
#include "sys/tray.h"

#include "sys/autostart.h"
#include "sys/desktop_links.h"
#include "sys/tray_menu.h"
#include "sys/win32/wide.h"

#include <windows.h>

#include <shellapi.h>

#include <thread>
#include <vector>

namespace orvi::sys {

namespace {

constexpr int icon_side = 32;
constexpr UINT tray_message = WM_APP + 1;
constexpr UINT icon_id = 1;
static_assert(sizeof(NOTIFYICONDATAW) == 976, "the tray record has the size of its newest form");

// The shell knows an icon by its window and id, so adding and deleting both start from this
// record.
NOTIFYICONDATAW icon_record(HWND hwnd) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd;
    data.uID = icon_id;
    return data;
}

void show_menu(HWND hwnd) {
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    // Read once: the tick and the handling of the choice then rest on the same state, the one the
    // user saw.
    bool autostart_shown = autostart_enabled();
    for (const TrayEntry& entry : tray_menu_entries) {
        if (entry.kind == TrayEntryKind::Separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT flags = MF_STRING;
        if (entry.kind == TrayEntryKind::Check && autostart_shown)
            flags |= MF_CHECKED;
        AppendMenuW(menu, flags, static_cast<UINT_PTR>(entry.item), win32::to_wide(entry.label).c_str());
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // The menu closes on a click elsewhere only when its owner is the foreground window.
    SetForegroundWindow(hwnd);
    // TPM_RETURNCMD makes the call block and return the chosen id instead of posting WM_COMMAND; a
    // dismissed menu gives 0, which is passed on too.
    int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, hwnd, nullptr);
    DestroyMenu(menu);
    tray_menu_chosen(static_cast<TrayItem>(chosen), autostart_shown, [hwnd] {
        NOTIFYICONDATAW data = icon_record(hwnd);
        Shell_NotifyIconW(NIM_DELETE, &data);
    });
}

LRESULT CALLBACK tray_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != tray_message)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    switch (LOWORD(lparam)) {
    case WM_LBUTTONUP:
        tray_activate();
        break;
    case WM_RBUTTONUP:
        show_menu(hwnd);
        break;
    default:
        break;
    }
    return 0;
}

// RGBA to the BGRA colour bits of a 32-bit icon whose transparency is its alpha.
HICON make_icon(HINSTANCE instance, const std::vector<std::uint8_t>& rgba) {
    // CreateIcon gets no length, so the buffer must hold exactly 32 * 32 * 4 = 4096 bytes.
    if (rgba.size() != static_cast<std::size_t>(icon_side * icon_side * 4))
        return nullptr;
    std::vector<std::uint8_t> bgra(rgba);
    for (std::size_t i = 0; i < bgra.size(); i += 4)
        std::swap(bgra[i], bgra[i + 2]);
    std::uint8_t and_mask[icon_side * icon_side / 8] = {};
    return CreateIcon(instance, icon_side, icon_side, 1, 32, and_mask, bgra.data());
}

void tray_thread(std::vector<std::uint8_t> rgba) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = tray_window_proc;
    window_class.hInstance = instance;
    window_class.lpszClassName = L"OrviTray";
    RegisterClassW(&window_class);
    HWND hwnd =
        CreateWindowExW(0, L"OrviTray", L"OrviTray", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!hwnd)
        return;
    NOTIFYICONDATAW data = icon_record(hwnd);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = tray_message;
    data.hIcon = make_icon(instance, rgba);
    std::wstring tip = win32::to_wide(tray_tooltip);
    // copy() adds no terminator; the last element stays zero from the record's initialisation.
    tip.copy(data.szTip, std::size(data.szTip) - 1);
    Shell_NotifyIconW(NIM_ADD, &data);
    MSG msg;
    // GetMessageW gives 0 for WM_QUIT and -1 on failure; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

void start_tray_thread(Sender<bool> commands, std::function<void()> repaint,
                       std::span<const std::uint8_t> icon_rgba) {
    set_tray_link(TrayLink{std::move(commands), std::move(repaint)});
    // The thread owns a copy of the pixels, since the caller's span may end before it runs.
    std::thread(tray_thread, std::vector<std::uint8_t>(icon_rgba.begin(), icon_rgba.end())).detach();
}

} // namespace orvi::sys
