/*
 * Plays the source side of a drag one protocol step at a time, so a test decides when each message
 * goes out. Construction builds the file list, then takes the selection and the pointer. After
 * that a test moves the pointer, names the target with enter(), and sends positions and a leave or
 * drop to that stored target. No thread runs here, so the target's requests are answered only
 * while serve() or finish() is running.
 */
#pragma once
// A drag-and-drop source of files, speaking XDND 5 from its own X connection, as a file manager
// does: it owns XdndSelection and grabs the pointer for the whole drag, and serves the file list
// (text/uri-list) to whoever asks for it while it drags.

#include "support/test_time.h"

#include <X11/Xlib.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace orvi::testing {

class FileDrag {
public:
    FileDrag(const std::string& display, std::string uri) : FileDrag(display, std::vector{std::move(uri)}) {}
    FileDrag(const std::string& display, const std::vector<std::string>& uris)
        : m_dpy(XOpenDisplay(display.c_str())) {
        for (const auto& uri : uris)
            m_list += uri + "\r\n";
        XSetWindowAttributes attrs{};
        // A pointer grab fails on a window that is not viewable. Override-redirect makes the
        // server map this one directly, with no window manager in between, before the grab below.
        attrs.override_redirect = True;
        m_source = XCreateWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 1070, 8, 8, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect, &attrs);
        XSelectInput(m_dpy, m_source, PropertyChangeMask);
        XMapRaised(m_dpy, m_source);
        XSync(m_dpy, False);
        XSetSelectionOwner(m_dpy, atom("XdndSelection"), m_source, CurrentTime);
        m_grabbed = XGrabPointer(m_dpy, m_source, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                                 GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
        XSync(m_dpy, False);
    }
    ~FileDrag() {
        XUngrabPointer(m_dpy, CurrentTime);
        // Destroying the owner window also gives up XdndSelection.
        XDestroyWindow(m_dpy, m_source);
        XCloseDisplay(m_dpy);
    }
    FileDrag(const FileDrag&) = delete;
    FileDrag& operator=(const FileDrag&) = delete;

    bool grabbed() const { return m_grabbed; }
    // The X connection, for waiting on it beside other input.
    int connection() const { return ConnectionNumber(m_dpy); }

    void move_to(int x, int y) {
        // Coordinates are those of the root window. This moves the real pointer but sends the
        // target nothing; position() does that separately.
        XWarpPointer(m_dpy, None, DefaultRootWindow(m_dpy), 0, 0, 0, 0, x, y);
        XSync(m_dpy, False);
    }
    void enter(Window target) {
        // Has to come before position(), leave() and drop(), which send to m_target. Clearing
        // m_finished lets one object make several drags.
        m_target = target;
        m_finished = false;
        // The top byte of the second word is the protocol version, 5. Its lowest bit is clear, so
        // the types are the three words that follow, here one type and two empty places.
        send("XdndEnter",
             {static_cast<long>(m_source), 5L << 24, static_cast<long>(atom("text/uri-list")), 0, 0});
    }
    void position(int x, int y) {
        // x sits in the upper 16 bits and y in the lower: (300, 200) becomes 0x012C00C8. A
        // negative y would overwrite x with its sign bits.
        send("XdndPosition", {static_cast<long>(m_source), 0, (static_cast<long>(x) << 16) | y, CurrentTime,
                              static_cast<long>(atom("XdndActionCopy"))});
    }
    void leave() { send("XdndLeave", {static_cast<long>(m_source), 0, 0, 0, 0}); }
    void drop() { send("XdndDrop", {static_cast<long>(m_source), 0, CurrentTime, 0, 0}); }

    // Answers what the target asked for so far; true once it sent XdndFinished.
    bool serve() {
        // XPending does not block, so this returns once the queue is empty. Other events, such as
        // motion from the grab, are taken off and dropped.
        while (XPending(m_dpy)) {
            XEvent ev{};
            XNextEvent(m_dpy, &ev);
            if (ev.type == SelectionRequest)
                answer(ev.xselectionrequest);
            else if (ev.type == ClientMessage && ev.xclient.message_type == atom("XdndFinished"))
                m_finished = true;
        }
        return m_finished;
    }

    // Serves the file list to the target and waits for its XdndFinished.
    bool finish(std::chrono::milliseconds timeout) {
        using namespace std::chrono_literals;
        auto end = std::chrono::steady_clock::now() + scaled(timeout);
        while (std::chrono::steady_clock::now() < end) {
            if (serve())
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

private:
    Atom atom(const char* name) { return XInternAtom(m_dpy, name, False); }

    void send(const char* type, std::array<long, 5> data) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = m_target;
        ev.xclient.message_type = atom(type);
        ev.xclient.format = 32;
        for (int i = 0; i < 5; ++i)
            ev.xclient.data.l[i] = data[i];
        // With an empty event mask the message goes to the client that created the target window,
        // whatever events it selected.
        XSendEvent(m_dpy, m_target, False, NoEventMask, &ev);
        XSync(m_dpy, False);
    }

    void answer(const XSelectionRequestEvent& request) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // None tells the requestor that the conversion was refused, so it gets a reply for an
        // unknown type as well.
        reply.xselection.property = None;
        if (request.target == atom("text/uri-list") && request.property != None) {
            // The data must be in place before the notify below, because the requestor reads the
            // property on receiving it. The list goes in one piece, so it has to fit in one X
            // request.
            XChangeProperty(m_dpy, request.requestor, request.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(m_list.data()),
                            static_cast<int>(m_list.size()));
            reply.xselection.property = request.property;
        }
        XSendEvent(m_dpy, request.requestor, False, NoEventMask, &reply);
        XSync(m_dpy, False);
    }

    Display* m_dpy;
    std::string m_list; // text/uri-list: one URI a line
    Window m_source = 0, m_target = 0;
    bool m_grabbed = false;
    bool m_finished = false;
};

} // namespace orvi::testing
