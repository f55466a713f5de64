#include "sys/window.h"

#include "sys/linux/x_connection_loss.h"
#include "sys/rounded_rows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

#include <X11/Xresource.h>

#include <array>
#include <string>
#include <vector>

namespace orvi::sys {

namespace {

struct X {
    Display* dpy;
    Window win;
};

X native(NativeWindow w) {
    return {reinterpret_cast<Display*>(w.display), static_cast<Window>(w.window)};
}

Atom atom(Display* dpy, const char* name) {
    return XInternAtom(dpy, name, False);
}

// _NET_WM_STATE change through the window manager (after mapping the property is the WM's).
void send_state(Display* dpy, Window win, const char* state) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = win;
    ev.xclient.message_type = atom(dpy, "_NET_WM_STATE");
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 1; // add
    ev.xclient.data.l[1] = static_cast<long>(atom(dpy, state));
    ev.xclient.data.l[2] = 0;
    ev.xclient.data.l[3] = 1; // from a normal application
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

bool is_mapped(Display* dpy, Window win) {
    XWindowAttributes attrs{};
    return XGetWindowAttributes(dpy, win, &attrs) && attrs.map_state != IsUnmapped;
}

// Whether pass-through is on is kept with the window on the client side (Xlib's context table):
// the input shape alone cannot tell "pass-through" from "hidden", both being empty.
XContext passthrough_context() {
    static const XContext context = XUniqueContext();
    return context;
}
bool passthrough_on(Display* dpy, Window win) {
    XPointer data = nullptr;
    return XFindContext(dpy, win, passthrough_context(), &data) == 0 && data != nullptr;
}
void remember_passthrough(Display* dpy, Window win, bool through) {
    static char on = 1;
    XSaveContext(dpy, win, passthrough_context(), through ? &on : nullptr);
}

// A compositing manager owns _NET_WM_CM_Sn of its screen; without one the X server shows a
// window's transparent pixels as whatever the colour bytes say, black for the clear colour.
bool compositor_running(Display* dpy, Window win) {
    XWindowAttributes attrs{};
    int screen = DefaultScreen(dpy);
    if (XGetWindowAttributes(dpy, win, &attrs) && attrs.screen)
        screen = XScreenNumberOfScreen(attrs.screen);
    std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    return XGetSelectionOwner(dpy, atom(dpy, name.c_str())) != None;
}

std::vector<XRectangle> shape_rectangles(Display* dpy, Window win, int left, int top, int right, int bottom,
                                         const RoundedOutline& shown) {
    std::vector<XRectangle> rects;
    if (right <= left || bottom <= top)
        return rects;
    auto rect = [](int l, int t, int r, int b) {
        return XRectangle{static_cast<short>(l), static_cast<short>(t), static_cast<unsigned short>(r - l),
                          static_cast<unsigned short>(b - t)};
    };
    bool outline = shown.right > shown.left && shown.bottom > shown.top;
    if (!outline || compositor_running(dpy, win)) {
        rects.push_back(rect(left, top, right, bottom));
        return rects;
    }
    for (const RowRun& run :
         rounded_rect_rows(shown.left, shown.top, shown.right, shown.bottom, shown.radius))
        rects.push_back(rect(run.left, run.y, run.right, run.y + 1));
    return rects;
}

// A window manager that reparents puts the window into a frame of its own and copies the
// window's outline onto the frame once it has seen the change, a moment later. Until then the
// frame's old outline either shows the frame's own background (black) beside a shrinking window,
// or clips the picture drawn into a growing one, whose new edge then shows unpainted pixels once
// the frame follows. So the frames get the new outline in the same moment as the window; the
// manager's own copy then changes nothing. Each entry is a frame and the window's place in it.
struct Frame {
    Window window;
    int x, y;
};
std::vector<Frame> frames_around(Display* dpy, Window win) {
    std::vector<Frame> frames;
    Window current = win;
    // Managers nest a frame or two; a deeper chain is not a manager's.
    for (int level = 0; level < 4; ++level) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, current, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == 0 || parent == root)
            break;
        int x = 0, y = 0;
        Window child = 0;
        if (!XTranslateCoordinates(dpy, win, parent, 0, 0, &x, &y, &child))
            break;
        frames.push_back({parent, x, y});
        current = parent;
    }
    return frames;
}

} // namespace

void window_add_tool_style(NativeWindow w) {
    auto [dpy, win] = native(w);
    if (!dpy || !win)
        return;
    Atom utility = atom(dpy, "_NET_WM_WINDOW_TYPE_UTILITY");
    XChangeProperty(dpy, win, atom(dpy, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&utility), 1);
    std::array<Atom, 3> states{atom(dpy, "_NET_WM_STATE_SKIP_TASKBAR"), atom(dpy, "_NET_WM_STATE_SKIP_PAGER"),
                               atom(dpy, "_NET_WM_STATE_ABOVE")};
    if (is_mapped(dpy, win)) {
        for (const char* name :
             {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"})
            send_state(dpy, win, name);
    } else {
        XChangeProperty(dpy, win, atom(dpy, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
    }
    long all_desktops = 0xFFFFFFFF;
    XChangeProperty(dpy, win, atom(dpy, "_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&all_desktops), 1);
    XFlush(dpy);
}

bool window_has_tool_style(NativeWindow w) {
    auto [dpy, win] = native(w);
    if (!dpy || !win)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool utility = false;
    if (XGetWindowProperty(dpy, win, atom(dpy, "_NET_WM_WINDOW_TYPE"), 0, 16, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        Atom wanted = atom(dpy, "_NET_WM_WINDOW_TYPE_UTILITY");
        for (unsigned long i = 0; i < count; ++i)
            utility = utility || reinterpret_cast<Atom*>(data)[i] == wanted;
    }
    if (data)
        XFree(data);
    return utility;
}

void window_place(NativeWindow w, int x, int y, int width, int height) {
    auto [dpy, win] = native(w);
    if (!dpy || !win || width <= 0 || height <= 0)
        return;
    // A user time of 0 asks the window manager not to hand the focus to the new window.
    long no_user_time = 0;
    XChangeProperty(dpy, win, atom(dpy, "_NET_WM_USER_TIME"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&no_user_time), 1);
    // The position is the program's own, not the window manager's choice.
    XSizeHints hints{};
    hints.flags = PPosition | USPosition | PSize | PMinSize | PMaxSize;
    hints.x = x;
    hints.y = y;
    hints.width = hints.min_width = hints.max_width = width;
    hints.height = hints.min_height = hints.max_height = height;
    XSetWMNormalHints(dpy, win, &hints);
    XMoveResizeWindow(dpy, win, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Shown with nothing visible: a compositor must not flash the whole transparent window before
    // the region cuts it to the pill.
    XShapeCombineRectangles(dpy, win, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XMapRaised(dpy, win);
    XMoveWindow(dpy, win, x, y);
    XFlush(dpy);
}

void window_reassert_topmost(NativeWindow w) {
    auto [dpy, win] = native(w);
    if (!dpy || !win)
        return;
    send_state(dpy, win, "_NET_WM_STATE_ABOVE");
    XRaiseWindow(dpy, win);
    XFlush(dpy);
}

void window_set_region(NativeWindow w, int left, int top, int right, int bottom, RoundedOutline shown) {
    auto [dpy, win] = native(w);
    if (!dpy || !win)
        return;
    // The questions first, so that the outline's requests leave together with the picture.
    auto rects = shape_rectangles(dpy, win, left, top, right, bottom, shown);
    auto frames = frames_around(dpy, win);
    int count = static_cast<int>(rects.size());
    XShapeCombineRectangles(dpy, win, ShapeBounding, 0, 0, rects.data(), count, ShapeSet, YXBanded);
    for (const Frame& frame : frames)
        XShapeCombineRectangles(dpy, frame.window, ShapeBounding, frame.x, frame.y, rects.data(), count,
                                ShapeSet, YXBanded);
    // The mouse is taken exactly where the window is visible, except while pass-through is on.
    if (passthrough_on(dpy, win))
        XShapeCombineRectangles(dpy, win, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    else
        XShapeCombineRectangles(dpy, win, ShapeInput, 0, 0, rects.data(), count, ShapeSet, YXBanded);
    // No flush: the request leaves with the connection's next one, the picture drawn for this
    // outline (glXSwapBuffers sends it on the same connection), so the two change together.
}

void window_set_mouse_passthrough(NativeWindow w, bool through) {
    auto [dpy, win] = native(w);
    if (!dpy || !win)
        return;
    remember_passthrough(dpy, win, through);
    if (through) {
        XserverRegion empty = XFixesCreateRegion(dpy, nullptr, 0);
        XFixesSetWindowShapeRegion(dpy, win, ShapeInput, 0, 0, empty);
        XFixesDestroyRegion(dpy, empty);
    } else {
        XShapeCombineShape(dpy, win, ShapeInput, 0, 0, win, ShapeBounding, ShapeSet);
    }
    XFlush(dpy);
}

void window_watch_display_loss(NativeWindow w, std::atomic<bool>& lost) {
    auto [dpy, win] = native(w);
    if (!dpy)
        return;
    let_x_io_errors_return();
    XSetIOErrorExitHandler(dpy, mark_x_connection_lost, &lost);
}

// X11 has no way to keep a window out of screenshots or screen sharing.
void window_exclude_from_capture(NativeWindow) {}

// X11 needs no registration: a drag's source owns XdndSelection, which anyone can ask for.
FileDragWatch::FileDragWatch(NativeWindow) {}
FileDragWatch::~FileDragWatch() = default;

bool window_files_dragged_over(NativeWindow w) {
    auto [dpy, win] = native(w);
    if (!dpy || !win)
        return false;
    // A drag-and-drop source owns XdndSelection for the whole drag.
    if (XGetSelectionOwner(dpy, atom(dpy, "XdndSelection")) == None)
        return false;
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(dpy, win, &root, &child, &root_x, &root_y, &x, &y, &mask))
        return false;
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(dpy, win, ShapeBounding, &count, &ordering);
    bool inside = false;
    for (int i = 0; i < count; ++i)
        inside = inside || (x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y &&
                            y < rects[i].y + rects[i].height);
    if (rects)
        XFree(rects);
    return inside;
}

} // namespace orvi::sys
