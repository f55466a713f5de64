#pragma once
// A private X desktop for one test: Xvfb, optionally openbox as the EWMH window manager, and
// plain client windows the test can title and switch to full screen.

#include "support/process.h"
#include "support/scoped_env.h"
#include "support/session.h"
#include "support/temp_dir.h"
#include "support/test_time.h"
#include "support/x_property.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvi::testing {

// openbox as the window manager of `x`, with its settings under `home`; returns once it manages the
// screen, throws when it did not start.
inline std::unique_ptr<ChildProcess> start_openbox(const XvfbServer& x, const TempDir& home) {
    auto wm = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox"},
                                             EnvChanges{{"DISPLAY", x.display()},
                                                        {"HOME", home.path().native()},
                                                        {"XDG_CONFIG_HOME", (home / "config").native()}});
    bool up = wait_until(
        [&] {
            auto r = run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, x.env(), std::chrono::seconds(5));
            return r.out.find("window id") != std::string::npos;
        },
        scaled(std::chrono::seconds(15)));
    if (!up)
        throw std::runtime_error("openbox did not start: " + wm->err());
    return wm;
}

// xcompmgr as the compositing manager of `x`; returns once it owns the screen's compositing
// selection, throws when it did not start.
inline std::unique_ptr<ChildProcess> start_xcompmgr(const XvfbServer& x) {
    auto compositor = std::make_unique<ChildProcess>(std::vector<std::string>{"xcompmgr"}, x.env());
    bool up = wait_until(
        [&] {
            Display* dpy = XOpenDisplay(x.display().c_str());
            if (!dpy)
                return false;
            bool owned = XGetSelectionOwner(dpy, XInternAtom(dpy, "_NET_WM_CM_S0", False)) != 0;
            XCloseDisplay(dpy);
            return owned;
        },
        scaled(std::chrono::seconds(15)));
    if (!up)
        throw std::runtime_error("xcompmgr did not start: " + compositor->err());
    return compositor;
}

class XDesktop {
public:
    enum class WindowManager { Bare, Openbox };

    explicit XDesktop(WindowManager wm) {
        m_env.set("DISPLAY", m_x.display());
        if (wm == WindowManager::Openbox)
            m_wm = start_openbox(m_x, m_home);
        m_dpy = XOpenDisplay(m_x.display().c_str());
        if (!m_dpy)
            throw std::runtime_error("no connection to " + m_x.display());
    }
    ~XDesktop() {
        XCloseDisplay(m_dpy);
        m_wm.reset();
    }
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    const std::string& display() const { return m_x.display(); }
    EnvChanges env() const { return m_x.env(); }

    // A mapped 300×200 window with both the EWMH and the old-style title.
    Window open_window(const std::string& title) {
        Window w = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 50, 50, 300, 200, 0, 0, 0xffffff);
        XStoreName(m_dpy, w, title.c_str());
        XChangeProperty(m_dpy, w, XInternAtom(m_dpy, "_NET_WM_NAME", False),
                        XInternAtom(m_dpy, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        XMapWindow(m_dpy, w);
        // Waits until the server has handled the requests, so other clients such as wmctrl can
        // already find the window by its id. The window manager may still need longer to manage
        // it.
        XSync(m_dpy, False);
        return w;
    }

    // Through the window manager, as a program asking for full screen would; waits until the
    // window manager has applied it (it ignores requests for windows it does not manage yet).
    bool set_fullscreen(Window w, bool on) {
        // The exit code of wmctrl only tells that the request went out, so the window's state
        // decides. Asking to remove full screen from a window without it succeeds on the first
        // check.
        return retry([&] { return wmctrl(w, on ? "add,fullscreen" : "remove,fullscreen"); },
                     [&] { return has_fullscreen_state(w) == on; });
    }
    bool activate(Window w) {
        return retry(
            [&] {
                // With -i the argument is taken as a window id, not as part of a title.
                return run({"wmctrl", "-i", "-a", std::to_string(w)}, env(), std::chrono::seconds(10))
                           .exit_code == 0;
            },
            [&] { return active_window() == w; });
    }

    Window active_window() {
        auto words = property(DefaultRootWindow(m_dpy), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return words.empty() ? 0 : static_cast<Window>(words[0]);
    }
    bool has_fullscreen_state(Window w) {
        Atom fullscreen = XInternAtom(m_dpy, "_NET_WM_STATE_FULLSCREEN", False);
        // The property is a list, as a window can have several states at once, so each atom is
        // compared.
        for (auto atom : property(w, "_NET_WM_STATE", XA_ATOM))
            if (atom == fullscreen)
                return true;
        return false;
    }

    Display* dpy() const { return m_dpy; }

private:
    bool wmctrl(Window w, const std::string& action) {
        return run({"wmctrl", "-i", "-r", std::to_string(w), "-b", action}, env(), std::chrono::seconds(10))
                   .exit_code == 0;
    }
    template <typename Ask, typename Done> bool retry(Ask ask, Done done) {
        // A request that took no effect is sent again after 500 ms, at most ten times: about 5 s
        // of waiting, plus the time the requests themselves take. A failed request goes straight
        // to the next attempt.
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (ask() && wait_until(done, std::chrono::milliseconds(500)))
                return true;
        }
        return false;
    }
    std::vector<unsigned long> property(Window w, const char* name, Atom type) {
        return x_property_words(m_dpy, w, name, type);
    }

    // The order matters, as members are destroyed in reverse: the window manager goes before its
    // home folder, DISPLAY is restored next, and the server stops last. This also holds when the
    // constructor throws.
    XvfbServer m_x;
    ScopedEnv m_env;
    TempDir m_home;
    std::unique_ptr<ChildProcess> m_wm;
    Display* m_dpy = nullptr;
};

} // namespace orvi::testing
