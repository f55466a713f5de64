// The pill's edges while it grows and shrinks, on the desktops users have: none but the X server,
// openbox, and openbox with xcompmgr. The screen is read as fast as the server gives it during one
// opening and one closing; no picture may hold a black line along the pill. Such a line is the
// window's outline ahead of its picture (the window's unpainted pixels, black without a compositor),
// or a window manager's frame whose outline lags the window's (the frame's black background).

#include "integration/program_harness.h"
#include "support/x_desktop.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <poll.h>

namespace orvi::testing {
namespace {

using namespace std::chrono_literals;

enum class Desktop { Plain, Openbox, OpenboxWithCompositor };

std::string desktop_name(const ::testing::TestParamInfo<Desktop>& info) {
    switch (info.param) {
    case Desktop::Plain:
        return "Plain";
    case Desktop::Openbox:
        return "Openbox";
    case Desktop::OpenboxWithCompositor:
        return "OpenboxWithXcompmgr";
    }
    return "Unknown";
}

void PrintTo(Desktop desktop, std::ostream* out) {
    *out << desktop_name({desktop, 0});
}

// One picture of the screen's part under the island's window: 0xRRGGBB, row by row.
struct ScreenPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int px, int py) const { return pixels[static_cast<std::size_t>(py) * width + px]; }
};

std::optional<ScreenPicture> read_screen(Display* dpy, const Rect& area) {
    int w = area.right - area.left, h = area.bottom - area.top;
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), area.left, area.top, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    ScreenPicture picture{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    // Read in place when the layout is this machine's; XGetPixel costs a call per pixel.
    bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int py = 0; py < h; ++py) {
        const char* row = image->data + static_cast<std::ptrdiff_t>(py) * image->bytes_per_line;
        for (int px = 0; px < w; ++px) {
            std::uint32_t pixel = 0;
            if (direct)
                std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(px) * 4, 4);
            else
                pixel = static_cast<std::uint32_t>(XGetPixel(image, px, py));
            picture.pixels[static_cast<std::size_t>(py) * w + px] = pixel & 0xFFFFFF;
        }
    }
    XDestroyImage(image);
    return picture;
}

// The longest straight run of pure black pixels, across or down, and where it ends. The pill's own
// colours are never pure black; its rounded edge's faintest pixels can be, one or two in a row.
struct BlackLine {
    int length = 0, x = 0, y = 0;
};
BlackLine longest_black_line(const ScreenPicture& picture) {
    BlackLine longest;
    std::vector<int> down(static_cast<std::size_t>(picture.width), 0);
    for (int py = 0; py < picture.height; ++py) {
        int across = 0;
        for (int px = 0; px < picture.width; ++px) {
            bool black = picture.at(px, py) == 0;
            across = black ? across + 1 : 0;
            int& column = down[static_cast<std::size_t>(px)];
            column = black ? column + 1 : 0;
            if (std::max(across, column) > longest.length)
                longest = {std::max(across, column), px, py};
        }
    }
    return longest;
}

// Keeps a picture as PNG for a person to look at (black shown as magenta).
void keep_picture(const ScreenPicture& picture, const std::string& name) {
    auto png = artefact_path(name);
    std::filesystem::create_directories(png.parent_path());
    auto ppm = png;
    ppm.replace_extension(".ppm");
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6 " << picture.width << " " << picture.height << " 255\n";
        for (std::uint32_t p : picture.pixels) {
            if (p == 0)
                p = 0xFF00FF;
            char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
            out.write(rgb, 3);
        }
    }
    run({"convert", ppm.string(), png.string()});
    std::filesystem::remove(ppm);
}

class IslandEdges : public IslandProgram, public ::testing::WithParamInterface<Desktop> {
protected:
    void SetUp() override {
        // The stand-in compositor's selection would keep the island's rectangular region.
        compositor.reset();
        if (GetParam() != Desktop::Plain)
            wm = start_openbox(xvfb, wm_home);
        if (GetParam() == Desktop::OpenboxWithCompositor)
            xcompmgr = start_xcompmgr(xvfb);
    }
    void TearDown() override {
        island.reset();
        xcompmgr.reset();
        wm.reset();
    }

    // The outer box of the window's visible outline; empty without one.
    Rect outline_box(Window w) {
        auto rects = x.shape(w, ShapeBounding);
        if (rects.empty())
            return {};
        Rect box = rects[0];
        for (const Rect& r : rects)
            box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                   std::max(box.bottom, r.bottom)};
        return box;
    }

    // Pictures of the screen under the window for `span` after the pointer moved to (px, py), one
    // right after each change of the window's outline (when a lagging frame or picture would show)
    // and others in between: how many were taken, how many outline changes they met, and the worst
    // black line among them.
    struct Watch {
        int pictures = 0, outlines = 0, bad = 0;
        BlackLine worst;
        std::optional<ScreenPicture> worst_picture;
    };
    Watch watch_after_pointer_to(Window w, int px, int py, std::chrono::milliseconds span) {
        Watch seen;
        DisplayConnection watcher(xvfb.display());
        Display* dpy = watcher.get();
        int shape_event = 0, shape_error = 0;
        if (!dpy || !XShapeQueryExtension(dpy, &shape_event, &shape_error))
            return seen;
        XShapeSelectInput(dpy, w, ShapeNotifyMask);
        XSync(dpy, False);
        Rect area = x.geometry(w);
        pointer_to(px, py);
        auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            pollfd ready{ConnectionNumber(dpy), POLLIN, 0};
            if (XPending(dpy) == 0)
                poll(&ready, 1, 5);
            bool changed = false;
            while (XPending(dpy) > 0) {
                XEvent e;
                XNextEvent(dpy, &e);
                if (e.type == shape_event + ShapeNotify &&
                    reinterpret_cast<const XShapeEvent&>(e).kind == ShapeBounding)
                    changed = true;
            }
            seen.outlines += changed ? 1 : 0;
            auto picture = read_screen(dpy, area);
            if (!picture)
                continue;
            ++seen.pictures;
            BlackLine line = longest_black_line(*picture);
            if (line.length >= min_line)
                ++seen.bad;
            if (line.length > seen.worst.length) {
                seen.worst = line;
                seen.worst_picture = std::move(picture);
            }
        }
        return seen;
    }

    // A line this long is an edge, not the rounded corners' faintest pixels.
    static constexpr int min_line = 8;

    TempDir wm_home;
    std::unique_ptr<ChildProcess> wm, xcompmgr;
};

TEST_P(IslandEdges, OpeningAndClosingShowNoBlackLineAlongThePill) {
    Window w = start();
    ASSERT_NE(w, 0u);
    // With a compositor the window keeps the pill's rectangle, without one the pill's own outline.
    Rect resting = GetParam() == Desktop::OpenboxWithCompositor ? resting_pill : Rect{232, 6, 428, 42};
    ASSERT_TRUE(wait_until([&] { return outline_box(w) == resting; }, scaled(10s)))
        << "the resting pill was not shown";
    // The desktop gets its colour only now: pixels of the window that were never painted keep what
    // the screen showed when it was mapped, black, as a real desktop's windows start out.
    ASSERT_EQ(run({"xsetroot", "-solid", "#3060a0"}, env()).exit_code, 0);
    pointer_to(100, 900);
    std::this_thread::sleep_for(300ms);

    for (auto [name, px, py] : {std::tuple{"opening", 960, 24}, std::tuple{"closing", 960, 900}}) {
        Watch seen = watch_after_pointer_to(w, px, py, scaled(2s));
        std::string picture_name = "edges_" + desktop_name({GetParam(), 0}) + "_" + name + ".png";
        if (seen.worst.length >= min_line && seen.worst_picture)
            keep_picture(*seen.worst_picture, picture_name);
        EXPECT_GE(seen.outlines, 5) << name << ": the pill hardly moved while it was watched";
        EXPECT_EQ(seen.bad, 0) << name << ": " << seen.bad << " of " << seen.pictures
                               << " pictures show a black line along the pill, the longest "
                               << seen.worst.length << " px, ending at (" << seen.worst.x << ", "
                               << seen.worst.y << ") of the window; see " << picture_name;
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, IslandEdges,
                         ::testing::Values(Desktop::Plain, Desktop::Openbox, Desktop::OpenboxWithCompositor),
                         desktop_name);

} // namespace
} // namespace orvi::testing
