#include "sys/window.h"

#include <windows.h>

namespace orvi::sys {

namespace {

HWND hwnd_of(NativeWindow w) {
    return reinterpret_cast<HWND>(w.window);
}

LONG_PTR ex_style(HWND hwnd) {
    return GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
}

} // namespace

void window_add_tool_style(NativeWindow w) {
    HWND hwnd = hwnd_of(w);
    if (!hwnd)
        return;
    LONG_PTR style = ex_style(hwnd);
    if (!(style & WS_EX_TOOLWINDOW))
        SetWindowLongPtrW(hwnd, GWL_EXSTYLE,
                          (style | WS_EX_TOOLWINDOW) & ~static_cast<LONG_PTR>(WS_EX_APPWINDOW));
}

bool window_has_tool_style(NativeWindow w) {
    HWND hwnd = hwnd_of(w);
    return hwnd && (ex_style(hwnd) & WS_EX_TOOLWINDOW) != 0;
}

void window_place(NativeWindow w, int x, int y, int width, int height) {
    HWND hwnd = hwnd_of(w);
    if (!hwnd || width <= 0 || height <= 0)
        return;
    // Shown with nothing visible, until the first region cuts the window to the pill.
    if (!IsWindowVisible(hwnd))
        SetWindowRgn(hwnd, CreateRectRgn(0, 0, 0, 0), FALSE);
    SetWindowPos(hwnd, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void window_reassert_topmost(NativeWindow w) {
    if (HWND hwnd = hwnd_of(w))
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Windows composites every window, so transparent pixels show as they are and the rectangle is
// kept whatever outline is drawn inside it.
void window_set_region(NativeWindow w, int left, int top, int right, int bottom, RoundedOutline) {
    HWND hwnd = hwnd_of(w);
    if (!hwnd)
        return;
    HRGN region =
        right > left && bottom > top ? CreateRectRgn(left, top, right, bottom) : CreateRectRgn(0, 0, 0, 0);
    // The window owns the region from here on; on failure it is still ours to delete.
    if (region && !SetWindowRgn(hwnd, region, TRUE))
        DeleteObject(region);
}

void window_set_mouse_passthrough(NativeWindow w, bool through) {
    HWND hwnd = hwnd_of(w);
    if (!hwnd)
        return;
    // Hit testing skips a window only when it is both transparent and layered; a layered window at
    // full opacity draws as before.
    constexpr LONG_PTR pass = WS_EX_TRANSPARENT | WS_EX_LAYERED;
    LONG_PTR style = ex_style(hwnd);
    LONG_PTR wanted = through ? (style | pass) : (style & ~pass);
    if (wanted == style)
        return;
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, wanted);
    if (through)
        SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA);
}

// A Windows session has no display server that can go away under the program.
void window_watch_display_loss(NativeWindow, std::atomic<bool>&) {}

void window_exclude_from_capture(NativeWindow w) {
    // WDA_EXCLUDEFROMCAPTURE (Windows 10 2004 and later); a failure is ignored.
    constexpr DWORD exclude_from_capture = 0x11;
    if (HWND hwnd = hwnd_of(w))
        SetWindowDisplayAffinity(hwnd, exclude_from_capture);
}

} // namespace orvi::sys
