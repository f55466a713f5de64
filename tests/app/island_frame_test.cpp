// The frame update's rules: placement, hover and leave timers, keep-open, idle to dot, tray
// commands, drops, notices and timed repaints.

#include "island_frame_fixture.h"

#include "app/notice.h"
#include "app/pill.h"
#include "program/main_panel.h"
#include "support/temp_dir.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace orvi::testing {

namespace {

using sys::fake::window_log;

// The early frames have no native window, so placement has to wait and must not count as done. At
// scale 1.5 the 660 × 440 window is 990 × 660 pixels.
TEST_F(IslandFrame, PlacesTheWindowOnceOnTheFirstFrameThatHasIt) {
    // A value inherited from the shell that started the tests would suppress the exclude_capture
    // call counted below.
    unsetenv("ORVI_ALLOW_CAPTURE");
    frame(0.0, {.with_window = false});
    frame(0.02, {.with_window = false});
    EXPECT_EQ(window_log().count("place"), 0u);
    EXPECT_FALSE(app.hwnd);

    frame(0.04, {.p = 1.5f});
    ASSERT_TRUE(app.hwnd);
    ASSERT_EQ(window_log().count("place"), 1u);
    EXPECT_EQ(window_log().count("exclude_capture"), 1u);
    for (const auto& call : window_log().calls) {
        if (call.name == "place") {
            EXPECT_EQ(call.args, (std::vector<int>{465, 0, 990, 660})); // (1920 − 990) / 2, top edge
        }
    }
    // Tool style comes before the window is shown.
    EXPECT_EQ(window_log().calls.front().name, "tool_style");

    frame(0.06, {.p = 1.5f});
    frame(0.08, {.p = 1.5f});
    EXPECT_EQ(window_log().count("place"), 1u);
}

// Being set is enough, even to an empty string. The frame after unsetenv shows that the variable
// is not consulted again once the window is placed.
TEST_F(IslandFrame, AllowCaptureIsReadWhenTheWindowIsPlaced) {
    setenv("ORVI_ALLOW_CAPTURE", "", 1);
    frame(0.0);
    unsetenv("ORVI_ALLOW_CAPTURE");
    frame(0.1);
    EXPECT_EQ(window_log().count("exclude_capture"), 0u);
}

// The pointer rests from 1.0: at 1.11 only 0.11 s have passed, at 1.12 the 0.12 s are reached. A
// still pointer produces no input, so the first frame has to ask for a repaint itself or the
// opening would wait for some other event.
TEST_F(IslandFrame, HoverOpensAfterTwelveHundredthsOnly) {
    auto first = frame(1.0, {.pointer = on_pill});
    EXPECT_FALSE(app.expanded);
    EXPECT_EQ(app.hover_since, 1.0);
    EXPECT_TRUE(first.earliest_repaint && *first.earliest_repaint <= 0.13);
    frame(1.11, {.pointer = on_pill});
    EXPECT_FALSE(app.expanded);
    frame(1.12, {.pointer = on_pill});
    EXPECT_TRUE(app.expanded);
}

TEST_F(IslandFrame, Resting011AndLeavingDoesNotOpen) {
    frame(1.0, {.pointer = on_pill});
    frame(1.11, {.pointer = on_pill});
    frame(1.2, {.pointer = away});
    frame(1.5, {.pointer = away});
    EXPECT_FALSE(app.expanded);
    EXPECT_FALSE(app.hover_since);
}

// No pointer position is given, so files_hovered alone has to start the hover timer.
TEST_F(IslandFrame, AFileDragOverTheWindowCountsAsHover) {
    frame(1.0, {.files_hovered = true});
    frame(1.2, {.files_hovered = true});
    EXPECT_TRUE(app.expanded);
}

// The pill spans x 232 to 428 and y 6 to 42, and the band adds 2 points on each side. Points
// exactly on the band's edge count as inside.
TEST_F(IslandFrame, HoverEdgesFollowTheCurrentPillSize) {
    // Resting 196 × 36: x0 = 232, hover band x 230..430, y 4..44.
    struct Case {
        ImVec2 at;
        bool hovered;
    } cases[] = {{{230, 4}, true},      {{430, 44}, true},    {{229.9f, 20}, false},
                 {{430.1f, 20}, false}, {{300, 3.9f}, false}, {{300, 44.1f}, false}};
    for (const auto& c : cases) {
        ui::Frame f;
        f.pointer = c.at;
        EXPECT_EQ(pill_hovered(app, f), c.hovered) << c.at.x << "," << c.at.y;
    }
    ui::Frame none;
    EXPECT_FALSE(pill_hovered(app, none));
}

TEST_F(IslandFrame, LeavingClosesAfterFourTenthsUnlessThePointerComesBack) {
    // The size is set straight to the open panel's, so the point (330, 200) lies inside at once
    // instead of after the spring has grown.
    app.expanded = true;
    app.pill_w = {624, 0};
    app.pill_h = {410, 0};
    auto left = frame(2.0, {.pointer = away});
    EXPECT_EQ(app.leave_since, 2.0);
    EXPECT_TRUE(left.earliest_repaint && *left.earliest_repaint <= 0.42);
    frame(2.3, {.pointer = away});
    // Returns after 0.35 s, which cancels the timer. The second departure counts from 2.5, so 2.89
    // is 0.39 s and still open, while 2.91 is 0.41 s and closed.
    frame(2.35, {.pointer = ImVec2(330, 200)}); // back inside the open panel
    EXPECT_TRUE(app.expanded);
    EXPECT_FALSE(app.leave_since);
    frame(2.5, {.pointer = away});
    frame(2.89, {.pointer = away});
    EXPECT_TRUE(app.expanded);
    frame(2.91, {.pointer = away});
    EXPECT_FALSE(app.expanded);
    EXPECT_FALSE(app.leave_since);
}

TEST_F(IslandFrame, PinnedPanelStaysOpenWithThePointerAway) {
    app.expanded = app.pinned = true;
    frame(1.0, {.pointer = away});
    frame(5.0, {.pointer = away});
    EXPECT_TRUE(app.expanded);
    EXPECT_FALSE(app.leave_since);
}

// While the keep-open time runs, a distant pointer does not even start the leave timer. It
// therefore starts at 14.1, the first frame after 14.0, and the panel closes at 14.5, 0.4 s later.
TEST_F(IslandFrame, DoubleCtrlOpensForFourSecondsThenClosesToTheDot) {
    app.wake->store(true);
    auto opened = frame(10.0, {.pointer = away});
    EXPECT_TRUE(app.expanded);
    // The request is cleared when it is handled; left set, it would toggle the island again on the
    // next frame.
    EXPECT_FALSE(app.wake->load());
    EXPECT_DOUBLE_EQ(app.keep_open_until, 14.0);
    ASSERT_TRUE(opened.earliest_repaint);
    EXPECT_LE(*opened.earliest_repaint, 4.01 + 1e-9);
    frame(13.9, {.pointer = away});
    EXPECT_TRUE(app.expanded);
    EXPECT_FALSE(app.leave_since);
    frame(14.1, {.pointer = away});
    EXPECT_TRUE(app.expanded); // the leave timer starts only now
    frame(14.5, {.pointer = away});
    EXPECT_FALSE(app.expanded);

    // Open again, then a second double Ctrl closes at once, straight to the dot.
    app.wake->store(true);
    frame(20.0, {.pointer = away});
    ASSERT_TRUE(app.expanded);
    // Sent at 20.5, well within the four seconds the opening granted, so closing by double Ctrl
    // overrides the keep-open time.
    app.wake->store(true);
    auto closed = frame(20.5, {.pointer = away});
    EXPECT_FALSE(app.expanded);
    EXPECT_FALSE(app.pinned);
    EXPECT_TRUE(app.dot);
    EXPECT_EQ(closed.commands.mouse_passthrough, std::optional<bool>(true));
}

TEST_F(IslandFrame, DoubleCtrlWithoutAutoDormantClosesToThePill) {
    app.data.settings.auto_dormant = false;
    app.expanded = true;
    app.wake->store(true);
    frame(1.0, {.pointer = away});
    EXPECT_FALSE(app.expanded);
    EXPECT_FALSE(app.dot);
}

// The fixture sets last_activity to 0, so the frame times are also the idle times. At 7.9 the
// repaint is asked for in 8 − 7.9 + 0.05 = 0.15 s, just late enough for the next frame to find the
// limit passed.
TEST_F(IslandFrame, IdleTurnsIntoTheClickThroughDot) {
    app.data.settings.idle_secs = 8;
    auto waiting = frame(7.9, {.pointer = away});
    EXPECT_FALSE(app.dot);
    ASSERT_TRUE(waiting.earliest_repaint);
    EXPECT_NEAR(*waiting.earliest_repaint, 0.15, 1e-9);
    EXPECT_FALSE(waiting.commands.mouse_passthrough);

    auto dot = frame(8.0, {.pointer = away});
    EXPECT_TRUE(app.dot);
    EXPECT_EQ(dot.commands.mouse_passthrough, std::optional<bool>(true));
    EXPECT_TRUE(app.dot_applied);
    // Given once: later frames do not repeat the command.
    EXPECT_FALSE(frame(9.0, {.pointer = away}).commands.mouse_passthrough);

    // Switching the setting off leaves the dot and takes the mouse again.
    app.data.settings.auto_dormant = false;
    auto back = frame(10.0, {.pointer = away});
    EXPECT_FALSE(app.dot);
    EXPECT_EQ(back.commands.mouse_passthrough, std::optional<bool>(false));
}

// The pointer on the pill at 5.0 restarts the idle count, so 12.9 is 7.9 s and 13.0 is the full 8.
// A pointer elsewhere does not count as activity.
TEST_F(IslandFrame, ActivityKeepsTheDotAway) {
    app.data.settings.idle_secs = 8;
    frame(5.0, {.pointer = on_pill});
    EXPECT_DOUBLE_EQ(app.last_activity, 5.0);
    frame(12.9, {.pointer = away});
    EXPECT_FALSE(app.dot);
    frame(13.0, {.pointer = away});
    EXPECT_TRUE(app.dot);
}

// On this channel false flips between hidden and shown, and true quits. Two flips in one frame
// cancel out but still wake the island from the dot. A quit does not stop the commands behind it:
// the false after true is also carried out, leaving hidden set.
TEST_F(IslandFrame, TrayCommandsInArrivalOrder) {
    auto tray = make_channel<bool>();
    app.tray_rx = std::move(tray.receiver);
    app.dot = true;
    tray.sender.send(false);
    tray.sender.send(false);
    auto twice = frame(3.0);
    EXPECT_FALSE(app.hidden);
    EXPECT_FALSE(app.dot);
    EXPECT_FALSE(twice.commands.close);
    EXPECT_DOUBLE_EQ(app.last_activity, 3.0);

    tray.sender.send(true);
    tray.sender.send(false);
    auto quit = frame(4.0);
    EXPECT_TRUE(quit.commands.close);
    EXPECT_TRUE(app.hidden);
}

TEST_F(IslandFrame, HiddenIslandHasAnEmptyRegionAndPaintsNothing) {
    frame(0.0);
    // The region is the pill's rectangle with 1 point added on each side: 232 to 428 becomes 231
    // to 429, and 6 to 42 becomes 5 to 43.
    EXPECT_EQ(app.region, (WindowRegion{231, 5, 429, 43}));
    app.hidden = true;
    auto hidden = frame(1.0);
    EXPECT_EQ(app.region, (WindowRegion{0, 0, 0, 0}));
    EXPECT_EQ(ImGui::GetDrawData()->TotalVtxCount, 0);
    // No clock repaint while hidden; the idle timer still asks for its own.
    ASSERT_TRUE(hidden.earliest_repaint);
    EXPECT_NEAR(*hidden.earliest_repaint, 8 - 1 + 0.05, 1e-9);

    app.hidden = false;
    app.fullscreen->store(true);
    frame(2.0);
    EXPECT_EQ(app.region, (WindowRegion{0, 0, 0, 0}));
}

// Scaled by 1.5 the edges fall on half pixels and are rounded outwards: 346.5 and 7.5 go down to
// 346 and 7, 643.5 and 64.5 go up to 644 and 65. Rounding inwards would clip the pill's border.
TEST_F(IslandFrame, RegionIsSetOnlyWhenItChanges) {
    frame(0.0, {.p = 1.5f});
    frame(0.1, {.p = 1.5f});
    frame(0.2, {.p = 1.5f});
    EXPECT_EQ(window_log().count("region"), 1u);
    EXPECT_EQ(app.region, (WindowRegion{346, 7, 644, 65}));
}

// A region worked out before the window exists must not be remembered as applied, or the first
// frame with a window would see no change and set nothing.
TEST_F(IslandFrame, RegionWaitsForTheWindow) {
    frame(0.0, {.with_window = false});
    EXPECT_EQ(app.region, WindowRegion{});
    frame(0.1);
    EXPECT_EQ(app.region, (WindowRegion{231, 5, 429, 43}));
}

// The gap has to exceed 5 s: 5.0 is not enough, 5.01 is. The next count runs from that moment, so
// 10.02 triggers again.
TEST_F(IslandFrame, TopmostIsReassertedEveryFiveSeconds) {
    frame(0.0);
    frame(5.0);
    EXPECT_EQ(window_log().count("topmost"), 0u);
    frame(5.01);
    frame(9.0);
    EXPECT_EQ(window_log().count("topmost"), 1u);
    frame(10.02);
    EXPECT_EQ(window_log().count("topmost"), 2u);
}

TEST_F(IslandFrame, LostToolStyleIsRestored) {
    frame(0.0);
    auto added = window_log().count("tool_style");
    // Stands for the window system dropping the style. One frame puts it back, and the frame after
    // finds it present and makes no further call.
    window_log().tool_style = false;
    frame(0.1);
    EXPECT_EQ(window_log().count("tool_style"), added + 1);
    frame(0.2);
    EXPECT_EQ(window_log().count("tool_style"), added + 1);
}

TEST_F(IslandFrame, NoticeShowsGrowsThePillAndEndsOnTime) {
    show_notice(app, 1.0, "Đã gửi", "máy B");
    // The second notice takes the place of the first with its own end time, 1.5 + 1.8 = 3.3, and
    // the pill's target grows to 300 × 44. The notice is gone on the frame at exactly 3.3.
    show_notice(app, 1.5, "Đã nhận", "máy C"); // replaces
    ASSERT_TRUE(app.notice);
    EXPECT_EQ(app.notice->title, "Đã nhận");
    EXPECT_DOUBLE_EQ(app.notice->until, 3.3);
    EXPECT_EQ(pill_target(app, std::nullopt), (PillSize{300, 44}));
    auto showing = frame(2.0, {.pointer = away});
    ASSERT_TRUE(showing.earliest_repaint);
    EXPECT_LE(*showing.earliest_repaint, 3.3 - 2.0 + 0.01 + 1e-9);
    frame(3.29, {.pointer = away});
    EXPECT_TRUE(app.notice);
    frame(3.3, {.pointer = away});
    EXPECT_FALSE(app.notice);
}

// A delay of 0 keeps frames coming while the size is changing. The later comparisons are exact, so
// the spring has to land on its target and not merely approach it; otherwise these immediate
// repaints would never stop.
TEST_F(IslandFrame, SpringKeepsMovingFramesComing) {
    app.expanded = true;
    auto moving = frame(1.0, {.pointer = on_pill});
    EXPECT_EQ(moving.earliest_repaint, std::optional<double>(0.0));
    // Ten seconds of frames with the pointer kept inside, so that the leave timer does not close
    // the panel.
    for (int i = 0; i < 600; ++i)
        frame(1.0 + i / 60.0, {.pointer = ImVec2(330, 100)});
    EXPECT_EQ(app.pill_w.value, 624);
    EXPECT_EQ(app.pill_h.value, 410);
    auto rest = frame(12.0, {.pointer = ImVec2(330, 100)});
    ASSERT_TRUE(rest.earliest_repaint);
    EXPECT_GT(*rest.earliest_repaint, 0.0);
}

TEST_F(IslandFrame, ATabClickedInAFrameAsksForOneMoreToShowItAsCurrent) {
    app.expanded = app.pinned = true;
    app.tab = tab_send;
    double t = 1.0;
    // Lets the spring come to rest first. An immediate repaint asked for later can then come only
    // from the change of tab.
    for (int i = 0; i < 600; ++i, t += 1.0 / 60)
        frame(t, {.pointer = ImVec2(330, 240)});
    // Along the top bar until a click lands on the clipboard tab's button.
    ImGuiIO& io = ImGui::GetIO();
    std::optional<ui::Frame> clicked;
    // Steps along the bar instead of relying on a button's exact place. A click takes three
    // frames, hover, press and release, because ImGui works out its buttons from the change
    // between frames.
    for (float x = 20; x < 640 && app.tab != tab_clipboard; x += 4) {
        gui.move_mouse(ImVec2(x, 31));
        frame(t += 1.0 / 60, {.pointer = ImVec2(x, 31)});
        io.MouseDown[0] = true;
        frame(t += 1.0 / 60, {.pointer = ImVec2(x, 31)});
        io.MouseDown[0] = false;
        clicked = frame(t += 1.0 / 60, {.pointer = ImVec2(x, 31)});
    }
    ASSERT_EQ(app.tab, tab_clipboard);
    EXPECT_EQ(clicked->earliest_repaint, std::optional<double>(0.0));
    // The next frame draws the bar as it is: no further frame is asked for at once.
    auto settled = frame(t += 1.0 / 60, {.pointer = ImVec2(330, 240)});
    ASSERT_TRUE(settled.earliest_repaint);
    EXPECT_GT(*settled.earliest_repaint, 0.0);
}

// Adds a temporary directory with real files, needed where a drop is accepted only if the file
// exists.
class DroppedFiles : public IslandFrame {
protected:
    TempDir dir;
    std::string file(const std::string& name) {
        std::ofstream(dir / name) << "x";
        return (dir / name).string();
    }
};

TEST_F(DroppedFiles, OnTheCollapsedIslandBecomeBookmarksAndOpenBookmark) {
    std::string pdf = file("Báo cáo.pdf");
    // The same path twice in one drop gives one bookmark, named after the last part of the path.
    frame(1.0, {.dropped = {pdf, pdf}});
    ASSERT_EQ(app.data.bookmarks.size(), 1u);
    EXPECT_EQ(app.data.bookmarks[0].name, "Báo cáo.pdf");
    EXPECT_EQ(app.data.bookmarks[0].path, pdf);
    EXPECT_TRUE(app.expanded);
    EXPECT_EQ(app.tab, tab_bookmarks);

    // Already bookmarked: nothing added, yet the island still opens on "Bookmark".
    app.expanded = false;
    app.tab = tab_now;
    frame(2.0, {.dropped = {pdf}});
    EXPECT_EQ(app.data.bookmarks.size(), 1u);
    EXPECT_TRUE(app.expanded);
    EXPECT_EQ(app.tab, tab_bookmarks);
}

// Repeats are dropped both within one call and against the files already listed. Whether a file
// exists is not checked here, so /tmp/none/b.zip joins the list.
TEST_F(DroppedFiles, OnTheSendTabJoinTheSendListOnce) {
    app.expanded = true;
    app.tab = tab_send;
    std::string a = file("a.txt");
    route_dropped_files(app, {a, "/tmp/none/b.zip", a});
    route_dropped_files(app, {"/tmp/none/b.zip"});
    ASSERT_EQ(app.send_files.size(), 2u);
    EXPECT_EQ(app.send_files[0], std::filesystem::path(a));
    EXPECT_TRUE(app.data.bookmarks.empty());
    EXPECT_EQ(app.tab, tab_send);
}

TEST_F(DroppedFiles, OnTheToolsTabOnlyExistingFilesOfAKnownKind) {
    app.expanded = true;
    app.tab = tab_tools;
    app.panels = island_panels();
    std::string pdf = file("x.pdf"), docx = file("y.DOCX"), txt = file("z.txt");
    std::filesystem::create_directory(dir / "folder");
    // Of the six paths two remain, in the order dropped. The folder is not a file, the .txt is of
    // no known kind, gone.pdf does not exist and the last pdf is a repeat. The kind is recognised
    // without regard to case, as y.DOCX shows.
    route_dropped_files(app, {pdf, (dir / "folder").string(), txt, (dir / "gone.pdf").string(), docx, pdf});
    ASSERT_EQ(app.doc_inputs.size(), 2u);
    EXPECT_EQ(app.doc_inputs[0], std::filesystem::path(pdf));
    EXPECT_EQ(app.doc_inputs[1], std::filesystem::path(docx));
    EXPECT_TRUE(app.data.bookmarks.empty());
}

TEST_F(DroppedFiles, OnAnotherOpenTabBecomeBookmarks) {
    app.expanded = true;
    app.tab = tab_notes;
    // The path need not exist to be bookmarked, and the open tab changes so that the user sees
    // where the drop went.
    route_dropped_files(app, {"/home/an/Tài liệu"});
    ASSERT_EQ(app.data.bookmarks.size(), 1u);
    EXPECT_EQ(app.data.bookmarks[0].name, "Tài liệu");
    EXPECT_EQ(app.tab, tab_bookmarks);
}

// The third argument is the second within the minute. The clock wants a frame half a second into
// the next one: 60 − 59 + 0.5 = 1.5. The result is the shortest of the waits that apply.
TEST(RepaintDelay, ClockNoticeAndClipboardTab) {
    App app;
    EXPECT_DOUBLE_EQ(repaint_delay(app, 0, 0), 60.5);
    EXPECT_DOUBLE_EQ(repaint_delay(app, 0, 59), 1.5);
    app.notice = Notice{"a", "b", 10.0};
    // The notice ends in 0.5 s and 0.01 is added, so that the frame comes just after the end.
    EXPECT_NEAR(repaint_delay(app, 9.5, 0), 0.51, 1e-12);
    EXPECT_DOUBLE_EQ(repaint_delay(app, 11.0, 0), 0.01); // never less than 0.01 ahead
    // A NaN end time must be left out of the comparison, leaving the clock's 60 − 20 + 0.5.
    app.notice->until = std::nan("");
    EXPECT_DOUBLE_EQ(repaint_delay(app, 0, 20), 40.5);
    app.notice.reset();
    app.expanded = true;
    app.tab = tab_clipboard;
    // The open clipboard tab limits the wait to 30 s, but the clock still wins when it is nearer,
    // as with 15.5 below. Once collapsed, the tab no longer matters.
    EXPECT_DOUBLE_EQ(repaint_delay(app, 0, 0), 30);
    EXPECT_DOUBLE_EQ(repaint_delay(app, 0, 45), 15.5);
    app.expanded = false;
    EXPECT_DOUBLE_EQ(repaint_delay(app, 0, 0), 60.5);
}

} // namespace

} // namespace orvi::testing

namespace orvi::testing {
namespace {

using sys::fake::ShapeRect;
using sys::fake::window_log;

// The fake window records its shapes in this form, so the App's region has to be converted before
// they can be compared.
ShapeRect shape_of(const WindowRegion& r) {
    return std::array<int, 4>{r.left, r.top, r.right, r.bottom};
}

// Whatever the island went through, it takes the mouse exactly over what it shows; only the dot
// lets clicks through.
TEST_F(IslandFrame, TakesTheMouseOverItsVisibleRegionAfterEveryStateChange) {
    auto tray = make_channel<bool>();
    app.tray_rx = std::move(tray.receiver);
    app.data.settings.idle_secs = 8;
    double t = 0;
    // Runs 90 frames, or 1.5 s: long enough for the hover and leave timers, yet far short of the 8
    // idle seconds, so the dot does not appear by accident.
    auto settle = [&](std::optional<ImVec2> pointer = std::nullopt) {
        for (int i = 0; i < 90; ++i)
            frame(t += 1.0 / 60, {.pointer = pointer});
    };
    // Checks three things together: something is shown, it is the region the App believes it set,
    // and the part that takes the mouse is that same shape.
    auto expect_takes_mouse = [&](const char* after) {
        EXPECT_TRUE(window_log().visible.has_value()) << after;
        EXPECT_EQ(window_log().visible, shape_of(app.region)) << after;
        EXPECT_EQ(window_log().input(), window_log().visible) << after;
    };

    settle();
    expect_takes_mouse("start");

    tray.sender.send(false); // hide
    settle();
    EXPECT_FALSE(window_log().visible);
    tray.sender.send(false); // show
    settle();
    expect_takes_mouse("hidden, then shown");

    app.fullscreen->store(true);
    settle();
    EXPECT_FALSE(window_log().visible);
    app.fullscreen->store(false);
    settle(on_pill);
    EXPECT_TRUE(app.expanded);
    expect_takes_mouse("full screen, then the panel opened");
    // Two rounds give 3 s, time for the leave delay and for the panel to shrink back.
    settle(away);
    settle(away);

    // Idle: the dot passes clicks through.
    t += 9;
    settle(away);
    ASSERT_TRUE(app.dot);
    EXPECT_TRUE(window_log().visible);
    EXPECT_FALSE(window_log().input());

    // Hidden from the dot, then the double-Ctrl brings it back open.
    tray.sender.send(false);
    settle(away);
    EXPECT_FALSE(window_log().visible);
    // The double Ctrl has to undo two states at once, hidden and click-through. Undoing only the
    // first would show a panel that ignores the mouse.
    app.wake->store(true);
    settle(away);
    EXPECT_TRUE(app.expanded);
    expect_takes_mouse("dot, hidden, then double Ctrl");

    // The dot, then full screen, then the double-Ctrl.
    app.expanded = false;
    t += 9;
    settle(away);
    ASSERT_TRUE(app.dot);
    app.fullscreen->store(true);
    settle(away);
    app.fullscreen->store(false);
    app.wake->store(true);
    settle(away);
    expect_takes_mouse("dot, full screen, then double Ctrl");
}

// The outline is the pill without the region's extra point: 232, 6, 428 and 42 times 1.5 give 348,
// 9, 642 and 63, and the corner radius 18 gives 27. These are whole pixels, so no rounding takes
// part.
TEST_F(IslandFrame, GivesThePillOutlineWithTheRegion) {
    frame(0.0, {.p = 1.5f});
    // 196 × 36 at x0 = 232: the pill's own rectangle and its 18-point corners, in pixels.
    EXPECT_EQ(window_log().shown, (sys::RoundedOutline{348, 9, 642, 63, 27}));
    // Hiding must reset the outline along with the region, or the old pill shape would remain set.
    app.hidden = true;
    frame(0.1, {.p = 1.5f});
    EXPECT_EQ(window_log().shown, sys::RoundedOutline{});
}

} // namespace
} // namespace orvi::testing
