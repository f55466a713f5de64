#include "sys/keyboard_hook.h"
#include "sys/thread_name.h"

#include "sys/desktop_links.h"
#include "sys/hook_state.h"
#include "sys/linux/x_connection_loss.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <atomic>
#include <poll.h>
#include <thread>

namespace orvi::sys {

namespace {

struct XDisplay {
    Display* dpy = nullptr;
    std::atomic<bool> lost{false};
    XDisplay() {
        let_x_io_errors_return();
        dpy = XOpenDisplay(nullptr);
        if (dpy)
            XSetIOErrorExitHandler(dpy, mark_x_connection_lost, &lost);
    }
    ~XDisplay() {
        if (dpy)
            XCloseDisplay(dpy);
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    bool alive() const { return dpy && !lost.load(); }
};

// Raw events report every key of every keyboard to us without a grab, so no key is taken from
// the program that has the focus.
bool select_raw_keys(Display* dpy, int& xi_opcode) {
    int event = 0, error = 0;
    if (!XQueryExtension(dpy, "XInputExtension", &xi_opcode, &event, &error))
        return false;
    int major = 2, minor = 2;
    if (XIQueryVersion(dpy, &major, &minor) != Success)
        return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
    XFlush(dpy);
    return true;
}

void handle_event(Display* dpy, int xi_opcode, XEvent& event) {
    XGenericEventCookie* cookie = &event.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != xi_opcode || !XGetEventData(dpy, cookie))
        return;
    if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease) {
        auto* raw = static_cast<XIRawEvent*>(cookie->data);
        KeySym sym = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(raw->detail), 0, 0);
        KeyEvent key;
        key.key = sym == XK_Control_L || sym == XK_Control_R ? KeyKind::Ctrl : KeyKind::Other;
        key.motion = cookie->evtype == XI_RawKeyPress ? KeyMotion::Down : KeyMotion::Up;
        key.time_ms = static_cast<std::uint32_t>(raw->time); // X server milliseconds, wrapping
        keyboard_hook_event(key);
    }
    XFreeEventData(dpy, cookie);
}

void keyboard_hook_thread() {
    name_this_thread("orvi-keys");
    XDisplay x;
    int xi_opcode = 0;
    if (!x.alive() || !select_raw_keys(x.dpy, xi_opcode))
        return;
    int fd = ConnectionNumber(x.dpy);
    while (x.alive()) {
        // XNextEvent only with an event queued: on a broken connection it would read a null queue.
        while (x.alive() && XPending(x.dpy) > 0) {
            XEvent event;
            XNextEvent(x.dpy, &event);
            handle_event(x.dpy, xi_opcode, event);
        }
        if (!x.alive())
            break;
        pollfd wait{fd, POLLIN, 0};
        // Key events wake the poll; the time-out only bounds how long a lost connection goes unseen.
        ::poll(&wait, 1, 60000);
    }
}

} // namespace

void start_keyboard_hook_thread(std::function<void()> wake) {
    set_wake_link(std::move(wake));
    std::thread(keyboard_hook_thread).detach();
}

} // namespace orvi::sys
