/*
 * Takes the clipboard in the constructor and then answers other clients' paste requests from a
 * background thread. The connection passes from one thread to the other: the constructor finishes
 * its calls before the thread starts, and the destructor joins the thread before it touches the
 * connection again. A request names a target; the reply puts the matching bytes, or the list of
 * targets, into a property on the requestor's window and then notifies it.
 */
#pragma once
// A minimal owner of the CLIPBOARD selection on its own X connection, for tests that need
// content in several targets at once (which xclip cannot offer). Header-only: link Xlib.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvi::testing {

class X11SelectionOwner {
public:
    // Takes the selection on `display` and serves `offers` (target name → bytes) until destroyed.
    X11SelectionOwner(const std::string& display, std::map<std::string, std::string> offers)
        : m_offers(std::move(offers)) {
        m_display = XOpenDisplay(display.c_str());
        if (!m_display)
            throw std::runtime_error("cannot open display " + display);
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        m_clipboard = XInternAtom(m_display, "CLIPBOARD", False);
        m_targets = XInternAtom(m_display, "TARGETS", False);
        XSetSelectionOwner(m_display, m_clipboard, m_window, CurrentTime);
        XFlush(m_display);
        // Asking the server back confirms the claim, as XSetSelectionOwner itself reports no
        // refusal. Requests that arrive before the thread starts wait in the connection's queue.
        if (XGetSelectionOwner(m_display, m_clipboard) != m_window)
            throw std::runtime_error("could not own the clipboard");
        m_thread = std::thread([this] { serve(); });
    }
    ~X11SelectionOwner() {
        m_stop = true;
        m_thread.join();
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    X11SelectionOwner(const X11SelectionOwner&) = delete;
    X11SelectionOwner& operator=(const X11SelectionOwner&) = delete;

private:
    void serve() {
        while (!m_stop) {
            // XNextEvent blocks on an empty queue, so it is called only when XPending reports an
            // event; the loop can then see m_stop after each 5 ms sleep. Events other than
            // requests are read and dropped.
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == SelectionRequest)
                    answer(event.xselectionrequest);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void answer(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // Old clients may send no property; by convention the target's name then serves as the
        // property.
        reply.property = request.property != None ? request.property : request.target;
        if (request.target == m_targets) {
            // Offers of text/html and UTF8_STRING give three atoms, TARGETS first. Format 32 makes
            // Xlib read an array of long, which is the size of Atom even where long has 64 bits.
            std::vector<Atom> atoms{m_targets};
            for (const auto& [name, bytes] : m_offers)
                atoms.push_back(XInternAtom(m_display, name.c_str(), False));
            XChangeProperty(m_display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(atoms.data()),
                            static_cast<int>(atoms.size()));
        } else {
            char* name = XGetAtomName(m_display, request.target);
            auto offer = m_offers.find(name ? name : "");
            if (name)
                XFree(name);
            if (offer == m_offers.end()) {
                // A reply without a property tells the requestor that this target is refused.
                reply.property = None;
            } else {
                XChangeProperty(m_display, request.requestor, reply.property, request.target, 8,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(offer->second.data()),
                                static_cast<int>(offer->second.size()));
            }
        }
        // Sent after the property is written, because the requestor reads it as soon as the notice
        // arrives.
        XSendEvent(m_display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(m_display);
    }

    // Not changed once the thread runs, so it is read without a lock.
    std::map<std::string, std::string> m_offers;
    Display* m_display = nullptr;
    Window m_window = 0;
    Atom m_clipboard = 0;
    Atom m_targets = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace orvi::testing
