#pragma once
// The real island program on a private X server: a fixture that starts it with private user folders,
// an X connection that reads its window, shape and properties, an XDND source that drops files on
// it, and pictures of its window.
//
// Every such test holds one of the machine's program slots while it runs, and its waits stretch
// with the build (see support/test_time.h): on a loaded machine, and under the sanitizers, they
// wait longer, and on an idle one they return as soon as the program is there.

#include "support/process.h"
#include "support/program_slot.h"
#include "support/session.h"
#include "support/temp_dir.h"
#include "support/test_time.h"

// GoogleTest before Xlib: Xlib's macros (None, Bool) would rename GoogleTest's own names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include "support/x_property.h" // after gtest: Xlib defines None
#include "support/xdnd_source.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace orvi::testing {

using namespace std::chrono_literals;

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

class DisplayConnection {
public:
    explicit DisplayConnection(const std::string& name) : m_dpy(XOpenDisplay(name.c_str())) {
        // The program's windows come and go while a test walks them: a window gone between the
        // listing and the next request is a BadWindow reply, which Xlib's default handler would
        // turn into an exit of the whole test program.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~DisplayConnection() {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    Display* get() const { return m_dpy; }
    void close() {
        if (m_dpy)
            XCloseDisplay(m_dpy);
        m_dpy = nullptr;
    }

    // Top-level windows whose WM_NAME is `title`; with `parent`, its children of that name.
    std::vector<Window> windows_named(const std::string& title, Window parent = 0) {
        std::vector<Window> found;
        Window root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_dpy, parent ? parent : DefaultRootWindow(m_dpy), &root, &up, &children, &count))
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

    // Windows whose WM_NAME is `title` at the top level or, where a window manager has put them
    // into frames of its own, one level below.
    std::vector<Window> windows_named_in_frames(const std::string& title) {
        std::vector<Window> found = windows_named(title);
        Window root = 0, parent = 0, *tops = nullptr;
        unsigned int count = 0;
        if (!found.empty() || !XQueryTree(m_dpy, DefaultRootWindow(m_dpy), &root, &parent, &tops, &count))
            return found;
        for (unsigned int i = 0; i < count; ++i)
            for (Window w : windows_named(title, tops[i]))
                found.push_back(w);
        if (tops)
            XFree(tops);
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

// Plays a compositing manager's part for the island: owns the screen's _NET_WM_CM_S0 selection, so
// the island keeps its rectangular region as it does on a composited desktop.
class CompositorSelection {
public:
    explicit CompositorSelection(const std::string& display) : m_dpy(XOpenDisplay(display.c_str())) {
        if (!m_dpy)
            return;
        m_owner = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(m_dpy, XInternAtom(m_dpy, "_NET_WM_CM_S0", False), m_owner, CurrentTime);
        XSync(m_dpy, False);
    }
    ~CompositorSelection() {
        if (m_dpy)
            XCloseDisplay(m_dpy); // the selection goes with the connection
    }
    CompositorSelection(const CompositorSelection&) = delete;
    CompositorSelection& operator=(const CompositorSelection&) = delete;

private:
    Display* m_dpy;
    Window m_owner = 0;
};

// An island's environment: its own X server and session bus, its user folders below `home` and
// `runtime`, and no PDF to open from the caller's.
inline EnvChanges island_env(const XvfbServer& xvfb, const DbusSession& dbus, const TempDir& home,
                             const TempDir& runtime) {
    EnvChanges e = xvfb.env();
    for (auto& [k, v] : dbus.env())
        e[k] = v;
    e["HOME"] = home.path().string();
    e["XDG_CONFIG_HOME"] = (home / "config").string();
    e["XDG_DATA_HOME"] = (home / "data").string();
    e["XDG_CACHE_HOME"] = (home / "cache").string();
    e["XDG_RUNTIME_DIR"] = runtime.path().string();
    e["ORVI_PDF"] = std::nullopt;
    return e;
}

// The island's one window once it is shown; 0 when it was not shown within `timeout`.
inline Window wait_for_island_window(DisplayConnection& x, std::chrono::milliseconds timeout) {
    Window window = 0;
    wait_until(
        [&] {
            auto found = x.windows_named_in_frames("Orvi Island");
            if (found.size() == 1 && x.viewable(found[0]))
                window = found[0];
            return window != 0;
        },
        timeout);
    return window;
}

class IslandProgram : public ::testing::Test {
protected:
    EnvChanges env(EnvChanges extra = {}) {
        EnvChanges e = island_env(xvfb, dbus, home, runtime);
        e["ORVI_TAB"] = std::nullopt;
        // Mesa's software renderer starts a thread per processor in every program; a few are
        // plenty for the island's small window and leave the machine to the other tests.
        e["LP_NUM_THREADS"] = "2";
        for (auto& [k, v] : extra)
            e[k] = v;
        return e;
    }

    // Starts the island and waits for its one window to be shown; the window id.
    Window start(EnvChanges extra = {}) {
        island = std::make_unique<ChildProcess>(without_network({ORVI_PROGRAM}), env(extra));
        Window window = wait_for_island_window(x, scaled(20s));
        EXPECT_TRUE(window != 0) << island->err();
        return window;
    }

    bool wait_for_bounding(Window w, Rect expected, std::chrono::milliseconds timeout = 10s) {
        return wait_until(
            [&] {
                auto rects = x.shape(w, ShapeBounding);
                return rects.size() == 1 && rects[0] == expected;
            },
            scaled(timeout));
    }

    void pointer_to(int x_pos, int y_pos) {
        auto moved = run({"xdotool", "mousemove", std::to_string(x_pos), std::to_string(y_pos)}, env());
        ASSERT_EQ(moved.exit_code, 0) << moved.err;
    }

    // Ends the program as a session logout would (SIGTERM) and waits until it is gone.
    void stop() {
        island->terminate();
        island.reset();
        ASSERT_TRUE(wait_until([&] { return x.windows_named_in_frames("Orvi Island").empty(); }, scaled(10s)))
            << "the island's window outlived the program";
    }

    void click_at(int x_pos, int y_pos) {
        pointer_to(x_pos, y_pos);
        auto clicked = run({"xdotool", "click", "1"}, env());
        ASSERT_EQ(clicked.exit_code, 0) << clicked.err;
    }

    // The saved data file of this test's user.
    std::filesystem::path data_file() const { return home / "config" / "Orvi" / "data.json"; }

    ProgramSlot slot; // first: taken before any server starts
    XvfbServer xvfb;
    DbusSession dbus;
    TempDir home, runtime;
    DisplayConnection x{xvfb.display()};
    // Reset before start() to run the island on a plain desktop without a compositor.
    std::unique_ptr<CompositorSelection> compositor = std::make_unique<CompositorSelection>(xvfb.display());
    std::unique_ptr<ChildProcess> island;
};

// The island's window is 660 × 440 at the top centre of the 1920-wide screen: (1920 − 660) / 2.
constexpr int window_left = 630;
constexpr int window_width = 660, window_height = 440;

// The resting 196 × 36 pill and the open panel at one pixel per point, in window pixels.
constexpr Rect resting_pill{231, 5, 429, 43};
constexpr Rect open_panel{17, 5, 643, 417};
// The faint 24 × 24 dot.
constexpr Rect idle_dot{317, 5, 343, 31};

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The island's window as the screen shows it, 8-bit RGB, row by row.
struct WindowPicture {
    int width = 0, height = 0;
    std::string rgb;

    Rgb at(int px, int py) const {
        auto i =
            (static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)) *
            3;
        auto byte = [&](std::size_t k) { return static_cast<int>(static_cast<unsigned char>(rgb[i + k])); };
        return {byte(0), byte(1), byte(2)};
    }
};

// Grabs the whole screen with ImageMagick's import, keeps the island's window part as `png` and
// returns its pixels; nullopt when a tool failed.
inline std::optional<WindowPicture> picture_window(const EnvChanges& env, const std::filesystem::path& png) {
    std::filesystem::create_directories(png.parent_path());
    auto root = png;
    root.replace_extension(".root.png");
    if (run({"import", "-window", "root", root.string()}, env).exit_code != 0)
        return std::nullopt;
    std::string crop = std::to_string(window_width) + "x" + std::to_string(window_height) + "+" +
                       std::to_string(window_left) + "+0";
    bool cropped = run({"convert", root.string(), "-crop", crop, "+repage", png.string()}).exit_code == 0;
    std::filesystem::remove(root);
    if (!cropped)
        return std::nullopt;
    auto raw = run({"convert", png.string(), "-depth", "8", "rgb:-"});
    if (raw.exit_code != 0 || raw.out.size() != std::size_t{window_width} * window_height * 3)
        return std::nullopt;
    return WindowPicture{window_width, window_height, std::move(raw.out)};
}

// The open panel is taller than the window on some tabs and scrolls; a test reaches what is below
// its visible part as a user does, with the mouse wheel over the panel.
enum class Wheel { Up, Down };

// Turns the wheel over the middle of the open panel by `notches`. The panel stops at its ends, so
// enough notches bring its top or its bottom into view whatever lies between.
inline bool turn_wheel(const EnvChanges& env, Wheel way, int notches = 16) {
    std::string x_pos = std::to_string(window_left + window_width / 2);
    if (run({"xdotool", "mousemove", x_pos, "240"}, env).exit_code != 0)
        return false;
    return run({"xdotool", "click", "--repeat", std::to_string(notches), "--delay", "30",
                way == Wheel::Down ? "5" : "4"},
               env)
               .exit_code == 0;
}

// Where a test keeps the pictures it took, for a person to look at after the run.
inline std::filesystem::path artefact_path(const std::string& name) {
    return std::filesystem::path(ORVI_ARTEFACTS) / name;
}

} // namespace orvi::testing
