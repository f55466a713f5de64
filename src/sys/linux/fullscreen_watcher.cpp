#include "sys/fullscreen.h"

#include <xcb/xcb.h>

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

constexpr auto check_interval = std::chrono::seconds(2);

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
    xcb_atom_t wm_state = XCB_ATOM_NONE;
    xcb_atom_t fullscreen = XCB_ATOM_NONE;
    xcb_atom_t wm_name = XCB_ATOM_NONE;
    xcb_atom_t utf8_string = XCB_ATOM_NONE;
};

std::optional<Atoms> intern_atoms(xcb_connection_t* c) {
    const char* names[] = {"_NET_ACTIVE_WINDOW", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_NAME",
                           "UTF8_STRING"};
    xcb_intern_atom_cookie_t cookies[5];
    for (int i = 0; i < 5; ++i)
        cookies[i] =
            xcb_intern_atom(c, 0, static_cast<uint16_t>(std::string_view(names[i]).size()), names[i]);
    xcb_atom_t atoms[5];
    bool ok = true;
    for (int i = 0; i < 5; ++i) {
        ReplyPtr reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        ok = ok && reply;
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    if (!ok)
        return std::nullopt;
    return Atoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4]};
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
    return fullscreen && !is_island(c, window, atoms);
}

xcb_window_t root_window(xcb_connection_t* c, int screen) {
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    return it.rem ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

void fullscreen_watcher(std::shared_ptr<std::atomic<bool>> fullscreen, std::function<void()> repaint) {
    XcbConnection x;
    if (!x.ok())
        return;
    auto atoms = intern_atoms(x.c);
    xcb_window_t root = root_window(x.c, x.screen);
    if (!atoms || root == XCB_WINDOW_NONE)
        return;
    while (x.ok()) {
        store_fullscreen(*fullscreen, active_window_is_fullscreen(x.c, root, *atoms), repaint);
        std::this_thread::sleep_for(check_interval);
    }
    // The display went away: nothing can be full screen on it any more.
    store_fullscreen(*fullscreen, false, repaint);
}

} // namespace

void start_fullscreen_watcher(std::shared_ptr<std::atomic<bool>> fullscreen, std::function<void()> repaint) {
    std::thread(fullscreen_watcher, std::move(fullscreen), std::move(repaint)).detach();
}

} // namespace orvi::sys
