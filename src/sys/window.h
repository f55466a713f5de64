#pragma once
// The island's native window: placement, tool-window style, always-on-top, the visible region,
// mouse pass-through and file drags over it. Failures of these calls are ignored, as the frame
// has no use for them.

#include <atomic>
#include <cstdint>

namespace orvi::sys {

// Opaque native handle: on X11 the Display connection and the window id, on Windows the HWND.
struct NativeWindow {
    std::uintptr_t display = 0;
    std::uintptr_t window = 0;
    bool operator==(const NativeWindow&) const = default;
};

// Marks the window as a tool window: no taskbar or pager entry, on every desktop.
void window_add_tool_style(NativeWindow window);
bool window_has_tool_style(NativeWindow window);

// Moves and sizes the window (pixels), keeps it above other windows and shows it without
// giving it the focus.
void window_place(NativeWindow window, int x, int y, int width, int height);

// Raises the window to the top of the always-on-top band again.
void window_reassert_topmost(NativeWindow window);

// A rectangle with rounded corners, in pixels (right and bottom exclusive).
struct RoundedOutline {
    int left = 0, top = 0, right = 0, bottom = 0;
    int radius = 0;
    bool operator==(const RoundedOutline&) const = default;
};

// Cuts the window to the rectangle (pixels, right and bottom exclusive); an empty rectangle
// hides it entirely. Where the desktop cannot show transparent pixels (an X11 screen without a
// compositing manager) the window is cut to `shown` instead, the outline of what is drawn inside
// the rectangle, so that no transparent pixel is ever seen as black; an empty `shown` keeps the
// rectangle. Whatever came before, the window takes the mouse exactly where it is visible,
// unless pass-through is on. On X11 the change is sent with the connection's next request that
// is flushed (the next picture shown), so that outline and picture change together, and a window
// manager's frame around the window takes the same outline in the same moment.
void window_set_region(NativeWindow window, int left, int top, int right, int bottom,
                       RoundedOutline shown = {});

// With `through` the window takes no mouse input: clicks fall to the windows beneath it. Off
// again, it takes the mouse over its whole visible region.
void window_set_mouse_passthrough(NativeWindow window, bool through);

// Keeps the window out of screenshots and screen sharing where the platform can.
void window_exclude_from_capture(NativeWindow window);

// From now on the loss of the window's display (its X server going away) sets `lost` instead of
// ending the process from inside the window system; calls on the lost display then return at
// once. The flag must outlive every use of the display. Windows has no such loss.
void window_watch_display_loss(NativeWindow window, std::atomic<bool>& lost);

// True while a drag of files is in progress and the pointer is over the window's region. Where
// the window system tells a window about drags only once it asks for them (Windows), this needs a
// FileDragWatch on the window.
bool window_files_dragged_over(NativeWindow window);

// Asks the window system to tell the window about file drags over it, for as long as the watch
// lives; it must go before the window does. Files dropped on the window still arrive as drops
// always do (GLFW's drop callback). Nothing to do where every window hears of drags (X11).
class FileDragWatch {
public:
    explicit FileDragWatch(NativeWindow window);
    ~FileDragWatch();
    FileDragWatch(const FileDragWatch&) = delete;
    FileDragWatch& operator=(const FileDragWatch&) = delete;

private:
    struct Target;
    Target* m_target = nullptr;
    friend bool window_files_dragged_over(NativeWindow window);
};

} // namespace orvi::sys
