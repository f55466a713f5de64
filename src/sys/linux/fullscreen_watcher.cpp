#include "sys/fullscreen.h"
#include "sys/thread_name.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvi::sys {

namespace {

// The watcher follows the window manager's property changes as they come; it checks anyway after
// this long without one.
constexpr int longest_wait_ms = 60'000;

// XCB rather than Xlib: a window that vanishes between two reads gives an error reply here, while
// Xlib would hand it to the process-wide error handler, whose default ends the program.
struct XcbConnection {
    xcb_connection_t* c = nullptr;
    int screen = 0;
    XcbConnection() : c(xcb_connect(nullptr, &screen)) {}
    ~XcbConnection() { xcb_disconnect(c); }
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;
    bool ok() const { return c && !xcb_connection_has_error(c); }
};

template <typename Reply> struct ReplyPtr {
    Reply* p = nullptr;
    explicit ReplyPtr(Reply* reply) : p(reply) {}
    ~ReplyPtr() { std::free(p); }
    ReplyPtr(const ReplyPtr&) = delete;
    ReplyPtr& operator=(const ReplyPtr&) = delete;
    Reply* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

struct Atoms {
    xcb_atom_t active_window = XCB_ATOM_NONE;
    xcb_atom_t client_list = XCB_ATOM_NONE;
    xcb_atom_t wm_state = XCB_ATOM_NONE;
    xcb_atom_t fullscreen = XCB_ATOM_NONE;
    xcb_atom_t wm_name = XCB_ATOM_NONE;
    xcb_atom_t utf8_string = XCB_ATOM_NONE;
};

std::optional<Atoms> intern_atoms(xcb_connection_t* c) {
    const char* names[] = {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN",
                           "_NET_WM_NAME",       "UTF8_STRING"};
    constexpr int count = 6;
    xcb_intern_atom_cookie_t cookies[count];
    for (int i = 0; i < count; ++i)
        cookies[i] =
            xcb_intern_atom(c, 0, static_cast<uint16_t>(std::string_view(names[i]).size()), names[i]);
    xcb_atom_t atoms[count];
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        ReplyPtr reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        ok = ok && reply;
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    if (!ok)
        return std::nullopt;
    return Atoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5]};
}

// The property's value when it has the type and format asked for; none on any error.
std::optional<std::string> read_property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type, uint8_t format, uint32_t max_units) {
    auto cookie = xcb_get_property(c, 0, window, property, type, 0, max_units);
    ReplyPtr reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->type != type || reply->format != format)
        return std::nullopt;
    auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.p));
    int length = xcb_get_property_value_length(reply.p);
    return std::string(bytes, bytes + (length > 0 ? length : 0));
}

std::vector<uint32_t> as_words(const std::string& bytes) {
    std::vector<uint32_t> words(bytes.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i)
        std::memcpy(&words[i], bytes.data() + 4 * i, 4);
    return words;
}

bool is_island(xcb_connection_t* c, xcb_window_t window, const Atoms& atoms) {
    auto name = read_property(c, window, atoms.wm_name, atoms.utf8_string, 8, 256);
    if (!name)
        name = read_property(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 256);
    return name && *name == island_window_title;
}

xcb_window_t active_window(xcb_connection_t* c, xcb_window_t root, const Atoms& atoms) {
    auto active = read_property(c, root, atoms.active_window, XCB_ATOM_WINDOW, 32, 1);
    if (!active || active->size() < 4)
        return XCB_WINDOW_NONE;
    return as_words(*active)[0];
}

// What woke the watcher.
enum class Change {
    Property, // the active window or a window's state changed, or the longest wait passed
    Windows,  // the watched window went away or the list of windows changed: its id may now name
              // another window, which must be watched afresh
};

// Sleeps until the active window, a window's state, the list of windows or the watched window
// itself changes (or the longest wait passes), then empties the event queue: one look at the
// properties answers for every event that came. A window manager may leave the active-window
// property naming a window that is gone (openbox does when it was the last one), so the watched
// window's own end counts as well.
Change wait_for_change(xcb_connection_t* c, const Atoms& atoms) {
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    bool relevant = false;
    Change change = Change::Property;
    while (!relevant) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            switch (event->response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY: {
                auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (notify->atom == atoms.client_list) {
                    relevant = true;
                    change = Change::Windows;
                }
                relevant = relevant || notify->atom == atoms.active_window || notify->atom == atoms.wm_state;
                break;
            }
            case XCB_DESTROY_NOTIFY:
            case XCB_UNMAP_NOTIFY:
                relevant = true;
                change = Change::Windows;
                break;
            default:
                break;
            }
            std::free(event);
        }
        if (relevant || xcb_connection_has_error(c))
            return change;
        if (::poll(&fd, 1, longest_wait_ms) <= 0)
            return change; // the longest wait passed (or poll failed): look again anyway
    }
    return change;
}

bool is_viewable(xcb_connection_t* c, xcb_window_t window) {
    ReplyPtr attributes(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Without an EWMH window manager there is no active window, so nothing is full screen.
bool active_window_is_fullscreen(xcb_connection_t* c, xcb_window_t root, const Atoms& atoms) {
    auto active = read_property(c, root, atoms.active_window, XCB_ATOM_WINDOW, 32, 1);
    if (!active || active->size() < 4)
        return false;
    xcb_window_t window = as_words(*active)[0];
    if (window == XCB_WINDOW_NONE)
        return false;
    auto state = read_property(c, window, atoms.wm_state, XCB_ATOM_ATOM, 32, 64);
    if (!state)
        return false;
    bool fullscreen = false;
    for (uint32_t atom : as_words(*state))
        fullscreen = fullscreen || atom == atoms.fullscreen;
    // A window that is gone or no longer shown (closed, minimised) hides nothing.
    return fullscreen && is_viewable(c, window) && !is_island(c, window, atoms);
}

xcb_window_t root_window(xcb_connection_t* c, int screen) {
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    return it.rem ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

void fullscreen_watcher(std::shared_ptr<std::atomic<bool>> fullscreen, std::function<void()> repaint) {
    name_this_thread("orvi-fullscreen");
    XcbConnection x;
    if (!x.ok())
        return;
    auto atoms = intern_atoms(x.c);
    xcb_window_t root = root_window(x.c, x.screen);
    if (!atoms || root == XCB_WINDOW_NONE)
        return;
    // The root window's _NET_ACTIVE_WINDOW names the window to watch; that window's
    // _NET_WM_STATE says whether it is full screen. Both announce their changes as PropertyNotify,
    // as does the root's _NET_CLIENT_LIST; the watched window tells of its own unmapping and end.
    uint32_t property_changes = XCB_EVENT_MASK_PROPERTY_CHANGE;
    uint32_t window_changes = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.c, root, XCB_CW_EVENT_MASK, &property_changes);
    xcb_window_t watched = XCB_WINDOW_NONE;
    while (x.ok()) {
        xcb_window_t active = active_window(x.c, root, *atoms);
        if (active != watched) {
            // Events of the window that was active are no longer wanted; a vanished one fails
            // quietly (the error goes to the event queue, which is drained below).
            uint32_t none = XCB_EVENT_MASK_NO_EVENT;
            if (watched != XCB_WINDOW_NONE)
                xcb_change_window_attributes(x.c, watched, XCB_CW_EVENT_MASK, &none);
            if (active != XCB_WINDOW_NONE)
                xcb_change_window_attributes(x.c, active, XCB_CW_EVENT_MASK, &window_changes);
            watched = active;
        }
        store_fullscreen(*fullscreen, active_window_is_fullscreen(x.c, root, *atoms), repaint);
        xcb_flush(x.c);
        // After a window went away the same id may come back as a new window (X reuses ids):
        // the next round selects the events of whatever window it names now.
        if (wait_for_change(x.c, *atoms) == Change::Windows)
            watched = XCB_WINDOW_NONE;
    }
    // The display went away: nothing can be full screen on it any more.
    store_fullscreen(*fullscreen, false, repaint);
}

} // namespace

void start_fullscreen_watcher(std::shared_ptr<std::atomic<bool>> fullscreen, std::function<void()> repaint) {
    std::thread(fullscreen_watcher, std::move(fullscreen), std::move(repaint)).detach();
}

} // namespace orvi::sys
