// The island program itself on a private X server: one window at the top centre, cut to the pill,
// a single instance, hover expansion, the click-through dot and what the screen shows.

#include "integration/program_harness.h"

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
    auto second = run(without_network({ORVI_PROGRAM}), env(), 10s);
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
    EXPECT_TRUE(wait_for_bounding(w, idle_dot, 15s));
    EXPECT_TRUE(wait_until([&] { return x.shape(w, ShapeInput).empty(); }, 3s)) << "input region not empty";

    TempDir shots;
    auto shot = (shots / "root.png").string();
    ASSERT_EQ(run({"import", "-window", "root", shot}, env()).exit_code, 0);
    // The logo mark at 0.5 opacity in the middle of the dot: bluish, not the pill's near-black.
    auto r = run({"convert", shot, "-format", "%[fx:int(255*b)]", "-crop", "1x1+960+18", "info:"});
    EXPECT_GT(std::stoi(r.out.empty() ? "0" : r.out), 40) << r.out;
}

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

// The X server going away under a running island (the session ends, the server crashes): every
// thread stops and the island ends with code 0, having saved its data as a quit does.
TEST_F(IslandProgram, LosingTheDisplayEndsTheIslandCleanlyAndSavesItsData) {
    Window w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for_bounding(w, resting_pill));
    // The clipboard thread has its own connection by now; the data file goes, so that the save
    // at the end shows.
    std::this_thread::sleep_for(1s);
    std::filesystem::remove(data_file());
    // This side's connections first: Xlib would end the test itself.
    x.close();
    compositor.reset();
    xvfb.stop();
    auto status = island->wait_for(scaled(20s));
    ASSERT_TRUE(status) << "still running after its display went";
    EXPECT_EQ(*status, 0) << island->err();
    EXPECT_TRUE(std::filesystem::is_regular_file(data_file())) << "nothing saved at the end";
}

TEST_F(IslandProgram, WithoutADisplayItSaysWhyAndExitsWithOne) {
    auto e = env();
    e["DISPLAY"] = std::nullopt;
    e["WAYLAND_DISPLAY"] = std::nullopt;
    auto result = run(without_network({ORVI_PROGRAM}), e, 20s);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err.rfind("Error: ", 0), 0u) << result.err;
}

} // namespace
} // namespace orvi::testing

namespace orvi::testing {
namespace {

class IslandShape : public IslandProgram {
protected:
    // The tray item's bus name, as a panel learns it; empty when it never appeared.
    std::string tray_service() {
        std::string name;
        wait_until(
            [&] {
                auto listed = run({"gdbus", "call", "--address", dbus.address(), "--dest",
                                   "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                                   "--method", "org.freedesktop.DBus.ListNames"},
                                  {}, 10s);
                auto at = listed.out.find("org.kde.StatusNotifierItem-");
                if (at == std::string::npos)
                    return false;
                name = listed.out.substr(at, listed.out.find('\'', at) - at);
                return true;
            },
            scaled(10s));
        return name;
    }
    // A left click on the tray icon: show or hide.
    void tray_click(const std::string& service) {
        auto r = run({"gdbus", "call", "--address", dbus.address(), "--dest", service, "--object-path",
                      "/StatusNotifierItem", "--method", "org.kde.StatusNotifierItem.Activate", "10", "20"},
                     {}, 10s);
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
};

// Hidden from the tray and shown again, the island takes the pointer and clicks where it shows:
// hovering opens it, and a click on the pin keeps it open with the pointer away.
TEST_F(IslandShape, HiddenAndShownAgainItTakesThePointerAndClicks) {
    Window w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for_bounding(w, resting_pill));
    pointer_to(960, 900);
    std::string service = tray_service();
    ASSERT_FALSE(service.empty()) << "no tray item on the bus";

    tray_click(service);
    ASSERT_TRUE(wait_until([&] { return x.shape(w, ShapeBounding).empty(); }, scaled(10s))) << "not hidden";
    tray_click(service);
    ASSERT_TRUE(wait_for_bounding(w, resting_pill)) << "not shown again";
    EXPECT_TRUE(
        wait_until([&] { return x.shape(w, ShapeInput) == std::vector<Rect>{resting_pill}; }, scaled(5s)))
        << "the shown pill takes no pointer input";

    pointer_to(960, 24);
    ASSERT_TRUE(wait_for_bounding(w, open_panel)) << "hovering the shown pill did not open it";
    // The pin at the right end of the top bar: 28 points wide, ending 16 points inside the panel.
    click_at(window_left + 642 - 16 - 14, 32);
    std::this_thread::sleep_for(300ms);
    pointer_to(960, 900);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(x.shape(w, ShapeBounding), (std::vector<Rect>{open_panel})) << "the click on the pin was lost";
}

// Without a compositing manager the window is cut to the pill's rounded outline: the screen shows
// the desktop, not black, in the corners of the pill's rectangle.
TEST_F(IslandShape, OnAPlainDesktopOnlyThePillsOwnPixelsAreSeen) {
    compositor.reset();
    ASSERT_EQ(run({"xsetroot", "-solid", "#3060a0"}, env()).exit_code, 0);
    Window w = start();
    ASSERT_NE(w, 0u);
    // The resting pill's own rectangle, (232, 6) – (428, 42), with corners of 18.
    auto shaped = [&] {
        auto rects = x.shape(w, ShapeBounding);
        if (rects.empty())
            return false;
        Rect extent = rects[0];
        for (auto& r : rects)
            extent = {std::min(extent.left, r.left), std::min(extent.top, r.top),
                      std::max(extent.right, r.right), std::max(extent.bottom, r.bottom)};
        return extent == Rect{232, 6, 428, 42} && rects.size() > 1;
    };
    ASSERT_TRUE(wait_until(shaped, scaled(10s))) << x.shape(w, ShapeBounding).size() << " rectangles";
    EXPECT_EQ(x.shape(w, ShapeInput), x.shape(w, ShapeBounding));

    // Once the pill is painted (its near-black fill inside), the corners show the desktop.
    std::optional<WindowPicture> picture;
    auto painted = [&] {
        picture = picture_window(env(), artefact_path("plain_desktop_pill.png"));
        if (!picture)
            return false;
        Rgb inside = picture->at(300, 30);
        return inside.r + inside.g + inside.b < 60;
    };
    ASSERT_TRUE(wait_until(painted, scaled(10s))) << "the pill was never painted";
    auto is_desktop = [](Rgb c) { return c.r == 0x30 && c.g == 0x60 && c.b == 0xa0; };
    // Corners of the rectangle and the margin around the pill: the desktop.
    for (auto [px, py] : {std::pair{232, 6}, {427, 6}, {232, 41}, {427, 41}, {231, 24}, {330, 5}, {330, 43}})
        EXPECT_TRUE(is_desktop(picture->at(px, py))) << px << "," << py;
}

} // namespace
} // namespace orvi::testing
