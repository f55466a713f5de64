// The island program itself on a private X server: one window at the top centre, cut to the pill,
// a single instance, hover expansion, the click-through dot and what the screen shows.

#include "support/process.h"
#include "support/session.h"
#include "support/temp_dir.h"

// GoogleTest before Xlib: Xlib's macros (None, Bool) would rename GoogleTest's own names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include "support/x_property.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvi::testing {
namespace {

using namespace std::chrono_literals;

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

class DisplayConnection {
public:
    explicit DisplayConnection(const std::string& name) : m_dpy(XOpenDisplay(name.c_str())) {}
    ~DisplayConnection() {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    Display* get() const { return m_dpy; }

    // Top-level windows whose WM_NAME is `title`.
    std::vector<Window> windows_named(const std::string& title) {
        std::vector<Window> found;
        Window root = DefaultRootWindow(m_dpy), parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_dpy, root, &root, &parent, &children, &count))
            return found;
        for (unsigned int i = 0; i < count; ++i) {
            char* name = nullptr;
            if (XFetchName(m_dpy, children[i], &name) && name) {
                if (title == name)
                    found.push_back(children[i]);
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    bool viewable(Window w) {
        XWindowAttributes attrs{};
        return XGetWindowAttributes(m_dpy, w, &attrs) && attrs.map_state == IsViewable;
    }

    Rect geometry(Window w) {
        XWindowAttributes attrs{};
        XGetWindowAttributes(m_dpy, w, &attrs);
        Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(m_dpy, w, DefaultRootWindow(m_dpy), 0, 0, &x, &y, &child);
        return {x, y, x + attrs.width, y + attrs.height};
    }

    std::vector<Rect> shape(Window w, int kind) {
        int count = 0, ordering = 0;
        XRectangle* rects = XShapeGetRectangles(m_dpy, w, kind, &count, &ordering);
        std::vector<Rect> out;
        for (int i = 0; i < count; ++i)
            out.push_back(
                {rects[i].x, rects[i].y, rects[i].x + rects[i].width, rects[i].y + rects[i].height});
        if (rects)
            XFree(rects);
        return out;
    }

    std::vector<unsigned long> property(Window w, const char* name, Atom type) {
        return x_property_words(m_dpy, w, name, type);
    }

    Atom atom(const char* name) { return XInternAtom(m_dpy, name, False); }

private:
    Display* m_dpy;
};

class IslandProgram : public ::testing::Test {
protected:
    EnvChanges env(EnvChanges extra = {}) {
        EnvChanges e = xvfb.env();
        for (auto& [k, v] : dbus.env())
            e[k] = v;
        e["HOME"] = home.path().string();
        e["XDG_CONFIG_HOME"] = (home / "config").string();
        e["XDG_RUNTIME_DIR"] = runtime.path().string();
        e["ORVI_TAB"] = std::nullopt;
        e["ORVI_PDF"] = std::nullopt;
        for (auto& [k, v] : extra)
            e[k] = v;
        return e;
    }

    // Starts the island and waits for its one window to be shown; the window id.
    Window start(EnvChanges extra = {}) {
        island = std::make_unique<ChildProcess>(std::vector<std::string>{ORVI_PROGRAM}, env(extra));
        Window window = 0;
        bool shown = wait_until(
            [&] {
                auto found = x.windows_named("Orvi Island");
                if (found.size() == 1 && x.viewable(found[0]))
                    window = found[0];
                return window != 0;
            },
            20s);
        EXPECT_TRUE(shown) << island->err();
        return window;
    }

    bool wait_for_bounding(Window w, Rect expected, std::chrono::milliseconds timeout = 10s) {
        return wait_until(
            [&] {
                auto rects = x.shape(w, ShapeBounding);
                return rects.size() == 1 && rects[0] == expected;
            },
            timeout);
    }

    void pointer_to(int x_pos, int y_pos) {
        auto moved = run({"xdotool", "mousemove", std::to_string(x_pos), std::to_string(y_pos)}, env());
        ASSERT_EQ(moved.exit_code, 0) << moved.err;
    }

    XvfbServer xvfb;
    DbusSession dbus;
    TempDir home, runtime;
    DisplayConnection x{xvfb.display()};
    std::unique_ptr<ChildProcess> island;
};

// The resting 196 × 36 pill at one pixel per point, in window pixels.
constexpr Rect resting_pill{231, 5, 429, 43};
constexpr Rect open_panel{17, 5, 643, 417};

TEST_F(IslandProgram, ShowsOneToolWindowAtTheTopCentreCutToThePill) {
    ASSERT_NE(x.get(), nullptr);
    Window w = start();
    ASSERT_NE(w, 0u);
    EXPECT_EQ(x.geometry(w), (Rect{630, 0, 1290, 440})); // (1920 − 660) / 2

    ASSERT_TRUE(wait_for_bounding(w, resting_pill)) << "bounding " << x.shape(w, ShapeBounding).size();
    auto input = x.shape(w, ShapeInput);
    ASSERT_EQ(input.size(), 1u);
    EXPECT_EQ(input[0], resting_pill);

    // Undecorated, a utility window outside the taskbar and pager, on every desktop.
    auto motif = x.property(w, "_MOTIF_WM_HINTS", x.atom("_MOTIF_WM_HINTS"));
    ASSERT_GE(motif.size(), 3u);
    EXPECT_EQ(motif[2], 0u); // no decorations
    EXPECT_EQ(x.property(w, "_NET_WM_WINDOW_TYPE", XA_ATOM),
              (std::vector<unsigned long>{x.atom("_NET_WM_WINDOW_TYPE_UTILITY")}));
    auto state = x.property(w, "_NET_WM_STATE", XA_ATOM);
    for (const char* s : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"})
        EXPECT_NE(std::find(state.begin(), state.end(), x.atom(s)), state.end()) << s;
    auto desktop = x.property(w, "_NET_WM_DESKTOP", XA_CARDINAL);
    ASSERT_EQ(desktop.size(), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(desktop[0]), 0xFFFFFFFFu); // Xlib widens 32-bit items with sign

    // A second copy leaves at once, silently, and shows nothing.
    auto second = run({ORVI_PROGRAM}, env(), 10s);
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(x.windows_named("Orvi Island").size(), 1u);
    EXPECT_TRUE(island->running());
}

TEST_F(IslandProgram, PointerOverThePillOpensThePanelAndLeavingClosesIt) {
    Window w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for_bounding(w, resting_pill));
    pointer_to(960, 24);
    EXPECT_TRUE(wait_for_bounding(w, open_panel)) << "region did not grow to the open panel";
    pointer_to(960, 800);
    EXPECT_TRUE(wait_for_bounding(w, resting_pill)) << "region did not shrink back to the pill";
}

TEST_F(IslandProgram, StartTabOpensPinnedAndTheScreenShowsThePill) {
    Window w = start({{"ORVI_TAB", "3"}});
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for_bounding(w, open_panel));
    // Pinned: it stays open with the pointer far away.
    pointer_to(100, 900);
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(x.shape(w, ShapeBounding), (std::vector<Rect>{open_panel}));

    TempDir shots;
    auto shot = (shots / "root.png").string();
    ASSERT_EQ(run({"import", "-window", "root", shot}, env()).exit_code, 0);
    auto pixel = [&](int px, int py) {
        auto r = run({"convert", shot, "-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]",
                      "-crop", "1x1+" + std::to_string(px) + "+" + std::to_string(py), "info:"});
        return r.out;
    };
    // The panel's fill (7, 9, 16) inside the pill; the screen beneath outside the region.
    EXPECT_EQ(pixel(630 + 330, 300), "7,9,16");
    EXPECT_EQ(pixel(630 + 330, 430), pixel(10, 1000));
}

TEST_F(IslandProgram, IdleIslandBecomesTheDotThatClicksPassThrough) {
    Window w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for_bounding(w, resting_pill));
    // Eight idle seconds by default, then the 24 × 24 dot: x0 = 318.
    EXPECT_TRUE(wait_for_bounding(w, Rect{317, 5, 343, 31}, 15s));
    EXPECT_TRUE(wait_until([&] { return x.shape(w, ShapeInput).empty(); }, 3s)) << "input region not empty";

    TempDir shots;
    auto shot = (shots / "root.png").string();
    ASSERT_EQ(run({"import", "-window", "root", shot}, env()).exit_code, 0);
    // The logo mark at 0.5 opacity in the middle of the dot: bluish, not the pill's near-black.
    auto r = run({"convert", shot, "-format", "%[fx:int(255*b)]", "-crop", "1x1+960+18", "info:"});
    EXPECT_GT(std::stoi(r.out.empty() ? "0" : r.out), 40) << r.out;
}

// A drag-and-drop source of one file, speaking XDND 5 from its own connection, as a file manager
// does: it owns XdndSelection and grabs the pointer for the whole drag.
class FileDrag {
public:
    FileDrag(const std::string& display, std::string uri)
        : m_dpy(XOpenDisplay(display.c_str())), m_uri(std::move(uri)) {
        XSetWindowAttributes attrs{};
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
        XDestroyWindow(m_dpy, m_source);
        XCloseDisplay(m_dpy);
    }
    bool grabbed() const { return m_grabbed; }

    void move_to(int x, int y) {
        XWarpPointer(m_dpy, None, DefaultRootWindow(m_dpy), 0, 0, 0, 0, x, y);
        XSync(m_dpy, False);
    }
    void enter(Window target) {
        m_target = target;
        send("XdndEnter",
             {static_cast<long>(m_source), 5L << 24, static_cast<long>(atom("text/uri-list")), 0, 0});
    }
    void position(int x, int y) {
        send("XdndPosition", {static_cast<long>(m_source), 0, (static_cast<long>(x) << 16) | y, CurrentTime,
                              static_cast<long>(atom("XdndActionCopy"))});
    }
    void drop() { send("XdndDrop", {static_cast<long>(m_source), 0, CurrentTime, 0, 0}); }

    // Serves the file list to the target and waits for its XdndFinished.
    bool finish(std::chrono::milliseconds timeout) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            while (XPending(m_dpy)) {
                XEvent ev{};
                XNextEvent(m_dpy, &ev);
                if (ev.type == SelectionRequest) {
                    answer(ev.xselectionrequest);
                } else if (ev.type == ClientMessage && ev.xclient.message_type == atom("XdndFinished")) {
                    return true;
                }
            }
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
        reply.xselection.property = None;
        if (request.target == atom("text/uri-list") && request.property != None) {
            std::string body = m_uri + "\r\n";
            XChangeProperty(m_dpy, request.requestor, request.property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(body.data()),
                            static_cast<int>(body.size()));
            reply.xselection.property = request.property;
        }
        XSendEvent(m_dpy, request.requestor, False, NoEventMask, &reply);
        XSync(m_dpy, False);
    }

    Display* m_dpy;
    std::string m_uri;
    Window m_source = 0, m_target = 0;
    bool m_grabbed = false;
};

TEST_F(IslandProgram, FilesDraggedOverThePillOpenItWhileThePointerIsGrabbed) {
    Window w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for_bounding(w, resting_pill));
    TempDir files;
    write_file(files / "report.pdf", "%PDF-1.4");
    {
        FileDrag drag(xvfb.display(), "file://" + (files / "report.pdf").string());
        ASSERT_TRUE(drag.grabbed());
        // The island sees no pointer events during the grab: only the drag tells it.
        drag.move_to(960, 24);
        drag.enter(w);
        drag.position(960, 24);
        EXPECT_TRUE(wait_for_bounding(w, open_panel)) << "the drag over the pill did not open it";
        drag.drop();
        EXPECT_TRUE(drag.finish(5s)) << "the island did not finish the drop";
        drag.move_to(960, 800);
    }
    // Dropped on the collapsed island: a bookmark, and the island is open (on "Bookmark") until the
    // pointer has been away for a moment.
    EXPECT_TRUE(wait_for_bounding(w, resting_pill)) << "the island did not close after the drop";
    EXPECT_TRUE(island->running());
}

TEST_F(IslandProgram, ACloseRequestEndsTheProgramCleanly) {
    Window w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for_bounding(w, resting_pill));
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = x.atom("WM_PROTOCOLS");
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(x.atom("WM_DELETE_WINDOW"));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(x.get(), w, False, NoEventMask, &ev);
    XSync(x.get(), False);
    auto status = island->wait_for(10s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(*status, 0) << island->err();
    // The lock went with the process: the island starts again.
    Window again = start();
    EXPECT_NE(again, 0u);
}

TEST_F(IslandProgram, WithoutADisplayItSaysWhyAndExitsWithOne) {
    auto e = env();
    e["DISPLAY"] = std::nullopt;
    e["WAYLAND_DISPLAY"] = std::nullopt;
    auto result = run({ORVI_PROGRAM}, e, 20s);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err.rfind("Error: ", 0), 0u) << result.err;
}

} // namespace
} // namespace orvi::testing
