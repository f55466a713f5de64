// The keyboard shortcut on a real X server: Ctrl tapped twice, as xdotool types it through XTEST,
// opens the collapsed island and closes it again.

#include "integration/program_harness.h"

#include <string>

namespace orvi::testing {
namespace {

class DoubleCtrl : public IslandProgram {
protected:
    void keys(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto typed = run(argv, env());
        ASSERT_EQ(typed.exit_code, 0) << typed.err;
    }
};

TEST_F(DoubleCtrl, OpensTheCollapsedIslandAndClosesItToTheDot) {
    Window w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for_bounding(w, resting_pill, 20s));
    // The pointer stays far from the pill all along.
    pointer_to(960, 900);

    keys({"key", "ctrl", "ctrl"});
    ASSERT_TRUE(wait_for_bounding(w, open_panel, 10s)) << "a double Ctrl did not open the island";
    // Kept open with the pointer away: still the panel a moment later.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(x.shape(w, ShapeBounding), (std::vector<Rect>{open_panel}));

    // Again while open: closed at once, to the dot (the idle dot is on by default), click-through.
    keys({"key", "ctrl", "ctrl"});
    EXPECT_TRUE(wait_for_bounding(w, idle_dot, 10s)) << "a second double Ctrl did not close the island";
    EXPECT_TRUE(wait_until([&] { return x.shape(w, ShapeInput).empty(); }, 5s)) << "the dot takes clicks";

    // And from the dot it opens again, taking clicks on the panel.
    keys({"key", "ctrl", "ctrl"});
    ASSERT_TRUE(wait_for_bounding(w, open_panel, 10s)) << "a double Ctrl did not wake the dot";
    EXPECT_TRUE(wait_until([&] { return x.shape(w, ShapeInput) == std::vector<Rect>{open_panel}; }, 5s));
    EXPECT_TRUE(island->running()) << island->err();
}

TEST_F(DoubleCtrl, SlowTapsAndCtrlCombinationsLeaveTheIslandClosed) {
    Window w = start({{"ORVI_TAB", std::nullopt}});
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for_bounding(w, resting_pill, 20s));
    pointer_to(960, 900);
    // Two taps 700 ms apart, then Ctrl+C followed by one tap: no double tap in either.
    keys({"key", "ctrl", "sleep", "0.7", "key", "ctrl"});
    keys({"key", "ctrl+c", "ctrl"});
    std::this_thread::sleep_for(1500ms);
    auto region = x.shape(w, ShapeBounding);
    EXPECT_TRUE(region == std::vector<Rect>{resting_pill} || region == std::vector<Rect>{idle_dot})
        << "opened without a double Ctrl";
    // The detector still works afterwards.
    keys({"key", "ctrl", "ctrl"});
    EXPECT_TRUE(wait_for_bounding(w, open_panel, 10s));
}

} // namespace
} // namespace orvi::testing
