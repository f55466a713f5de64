// The island window's shape on a real X server: where it shows and where it takes the mouse,
// with and without a compositing manager.

#include "sys/rounded_rows.h"
#include "sys/window.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "support/session.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace orvi::sys {
namespace {

using namespace orvi::testing;

using Rects = std::vector<std::array<int, 4>>;

class ShapedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(m_dpy, nullptr);
        m_win = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 660, 440, 0, 0, 0);
        XMapWindow(m_dpy, m_win);
        XSync(m_dpy, False);
    }
    void TearDown() override {
        if (m_owner)
            XDestroyWindow(m_dpy, m_owner);
        XDestroyWindow(m_dpy, m_win);
        XCloseDisplay(m_dpy);
    }

    NativeWindow native() const {
        return {reinterpret_cast<std::uintptr_t>(m_dpy), static_cast<std::uintptr_t>(m_win)};
    }
    Rects shape(int kind) { return shape(kind, m_win); }
    Rects shape(int kind, Window window) {
        XSync(m_dpy, False);
        int count = 0, ordering = 0;
        XRectangle* rects = XShapeGetRectangles(m_dpy, window, kind, &count, &ordering);
        Rects out;
        for (int i = 0; i < count; ++i)
            out.push_back(
                {rects[i].x, rects[i].y, rects[i].x + rects[i].width, rects[i].y + rects[i].height});
        if (rects)
            XFree(rects);
        return out;
    }
    // Plays a compositing manager: owns the screen's _NET_WM_CM_S0 selection.
    void claim_compositor() {
        m_owner = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(m_dpy, XInternAtom(m_dpy, "_NET_WM_CM_S0", False), m_owner, CurrentTime);
        XSync(m_dpy, False);
    }

    XvfbServer m_x;
    Display* m_dpy = XOpenDisplay(m_x.display().c_str());
    Window m_win = 0, m_owner = 0;
};

constexpr RoundedOutline pill{232, 6, 428, 42, 18};

TEST_F(ShapedWindow, TakesTheMouseWhereItShowsAfterHidingPassThroughAndBack) {
    claim_compositor();
    const Rects resting{{231, 5, 429, 43}};
    const Rects open{{17, 5, 643, 417}};
    auto set = [&](std::array<int, 4> r) { window_set_region(native(), r[0], r[1], r[2], r[3], pill); };

    set({231, 5, 429, 43});
    EXPECT_EQ(shape(ShapeBounding), resting);
    EXPECT_EQ(shape(ShapeInput), resting);

    // Hidden (nothing shown) and shown again: the mouse is taken again.
    set({0, 0, 0, 0});
    EXPECT_EQ(shape(ShapeBounding), Rects{});
    EXPECT_EQ(shape(ShapeInput), Rects{});
    set({17, 5, 643, 417});
    EXPECT_EQ(shape(ShapeInput), open);

    // Pass-through survives region changes, hiding included, until it is switched off.
    window_set_mouse_passthrough(native(), true);
    EXPECT_EQ(shape(ShapeInput), Rects{});
    set({0, 0, 0, 0});
    set({231, 5, 429, 43});
    EXPECT_EQ(shape(ShapeBounding), resting);
    EXPECT_EQ(shape(ShapeInput), Rects{});
    window_set_mouse_passthrough(native(), false);
    EXPECT_EQ(shape(ShapeInput), resting);

    // Off while hidden, then shown.
    window_set_mouse_passthrough(native(), true);
    set({0, 0, 0, 0});
    window_set_mouse_passthrough(native(), false);
    set({17, 5, 643, 417});
    EXPECT_EQ(shape(ShapeInput), open);
}

TEST_F(ShapedWindow, WithoutACompositorShowsOnlyThePillsRoundedOutline) {
    window_set_region(native(), 231, 5, 429, 43, pill);
    Rects bounding = shape(ShapeBounding);
    auto expected_rows = rounded_rect_rows(pill.left, pill.top, pill.right, pill.bottom, pill.radius);
    // The X server may merge rows; compare pixel rows instead of rectangles.
    std::vector<RowRun> rows;
    for (auto& r : bounding)
        for (int y = r[1]; y < r[3]; ++y)
            rows.push_back({y, r[0], r[2]});
    std::sort(rows.begin(), rows.end(), [](const RowRun& a, const RowRun& b) { return a.y < b.y; });
    EXPECT_EQ(rows, expected_rows);
    EXPECT_EQ(shape(ShapeInput), bounding);

    // Without an outline the rectangle stays.
    window_set_region(native(), 231, 5, 429, 43);
    EXPECT_EQ(shape(ShapeBounding), (Rects{{231, 5, 429, 43}}));

    // A compositor that starts later gets the rectangle from the next change on.
    claim_compositor();
    window_set_region(native(), 17, 5, 643, 417, {18, 6, 642, 416, 24});
    EXPECT_EQ(shape(ShapeBounding), (Rects{{17, 5, 643, 417}}));
}

// A reparenting window manager's frame takes the window's outline in the same moment, at the
// window's place in it: the frame then never shows its own background beside a shrinking pill, nor
// clips the new edge of a growing one.
TEST_F(ShapedWindow, AFrameAroundTheWindowTakesTheSameOutline) {
    Window frame = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 630, 0, 680, 470, 0, 0, 0);
    XReparentWindow(m_dpy, m_win, frame, 5, 20);
    XMapWindow(m_dpy, frame);
    XSync(m_dpy, False);
    auto moved = [](Rects rects) {
        for (auto& r : rects)
            r = {r[0] + 5, r[1] + 20, r[2] + 5, r[3] + 20};
        return rects;
    };

    window_set_region(native(), 231, 5, 429, 43, pill); // the rounded outline
    ASSERT_GT(shape(ShapeBounding).size(), 1u);
    EXPECT_EQ(shape(ShapeBounding, frame), moved(shape(ShapeBounding)));
    window_set_region(native(), 17, 5, 643, 417, {18, 6, 642, 416, 24});
    EXPECT_EQ(shape(ShapeBounding, frame), moved(shape(ShapeBounding)));
    claim_compositor(); // the rectangle
    window_set_region(native(), 231, 5, 429, 43, pill);
    EXPECT_EQ(shape(ShapeBounding, frame), (Rects{{236, 25, 434, 63}}));
    window_set_region(native(), 0, 0, 0, 0); // hidden
    EXPECT_EQ(shape(ShapeBounding, frame), Rects{});

    // Out of the frame again before it goes, as a window manager that quits hands its windows back.
    XReparentWindow(m_dpy, m_win, DefaultRootWindow(m_dpy), 0, 0);
    XDestroyWindow(m_dpy, frame);
    XSync(m_dpy, False);
}

TEST(RoundedRectRows, CornersFollowTheCircleAndMiddleRowsAreWhole) {
    auto rows = rounded_rect_rows(10, 20, 110, 56, 18);
    ASSERT_EQ(rows.size(), 36u);
    EXPECT_EQ(rows.front().y, 20);
    EXPECT_EQ(rows.back().y, 55);
    // Top and bottom rows are mirror images, and left and right insets are equal.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto& top = rows[i];
        auto& bottom = rows[rows.size() - 1 - i];
        EXPECT_EQ(top.left - 10, 110 - top.right) << i;
        EXPECT_EQ(top.left, bottom.left) << i;
    }
    // The first row is cut deep (r − √(r² − 17.5²) ≈ 13.8), the middle rows not at all.
    EXPECT_EQ(rows[0].left, 10 + 14);
    EXPECT_EQ(rows[18].left, 10);
    EXPECT_EQ(rows[18].right, 110);
    // Insets never grow towards the middle.
    for (std::size_t i = 1; i <= 18; ++i)
        EXPECT_LE(rows[i].left, rows[i - 1].left);

    EXPECT_TRUE(rounded_rect_rows(5, 5, 5, 40, 4).empty());
    // Without a radius: a plain rectangle, row by row.
    auto square = rounded_rect_rows(0, 0, 4, 3, 0);
    EXPECT_EQ(square, (std::vector<RowRun>{{0, 0, 4}, {1, 0, 4}, {2, 0, 4}}));
    // A radius beyond half the height is capped: the 24-high dot is a circle-ended bar.
    auto dot = rounded_rect_rows(0, 0, 24, 24, 40);
    EXPECT_EQ(dot[12].left, 0);
}

} // namespace
} // namespace orvi::sys
