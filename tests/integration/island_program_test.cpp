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
