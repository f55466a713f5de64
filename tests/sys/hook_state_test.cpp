/*
 * Feeds scripted key events with made-up timestamps to the double-Ctrl detector, so no keyboard,
 * display or waiting is involved. A table of cases is replayed through one HookState per case, and
 * the times of the events that made the detector report a wake are compared with the expected
 * ones. A last test looks at the state fields directly between events.
 */
#include "sys/hook_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvi::sys {
namespace {

enum Key { Ctrl, Letter };
struct Step {
    Key key;
    bool down;
    std::uint32_t t;
};

// The times (of Ctrl releases) at which the detector reported a double tap.
std::vector<std::uint32_t> wakes(HookState state, const std::vector<Step>& steps) {
    std::vector<std::uint32_t> out;
    for (const auto& s : steps) {
        KeyEvent e{s.key == Ctrl ? KeyKind::Ctrl : KeyKind::Other, s.down ? KeyMotion::Down : KeyMotion::Up,
                   s.t};
        // The event's own time is recorded whatever its kind, so a wake reported on a press would
        // show up as a wrong time.
        if (keyboard_hook_proc(state, e))
            out.push_back(s.t);
    }
    return out;
}

std::vector<Step> tap(std::uint32_t down, std::uint32_t up) {
    return {{Ctrl, true, down}, {Ctrl, false, up}};
}

std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::uint32_t> expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class DoubleCtrl : public ::testing::TestWithParam<Case> {};

TEST_P(DoubleCtrl, WakesExactlyAtTheExpectedReleases) {
    EXPECT_EQ(wakes(HookState{}, GetParam().steps), GetParam().expected);
}

// Presses repeat every 33 ms from 1000 to 2980 with no release between them. The hold ends at 3010
// and the next tap at 3300, a gap of 290 ms, so the long hold serves as the first tap.
std::vector<Step> held_with_repeat() {
    std::vector<Step> steps;
    for (std::uint32_t t = 1000; t <= 3000; t += 33)
        steps.push_back({Ctrl, true, t});
    steps.push_back({Ctrl, false, 3010});
    return join({steps, tap(3200, 3300)});
}

// The gap runs from release to release: 1450 - 1050 = 400 wakes, while 1451 - 1050 = 401 does not
// and leaves 1451 as the first tap of a new pair, completed at 1700. Gaps are unsigned 32-bit
// differences: 0x50 - 0xFFFFFF80 wraps to 0xD0, or 208 ms, and wakes, while 4050 - 5100 wraps to
// over four billion and does not. Another key's press cancels a pending tap; its release alone
// does not.
INSTANTIATE_TEST_SUITE_P(
    Rules, DoubleCtrl,
    ::testing::Values(
        Case{"releases_400_ms_apart", join({tap(1000, 1050), tap(1300, 1450)}), {1450}},
        Case{"releases_401_ms_apart_start_a_new_pair",
             join({tap(1000, 1050), tap(1300, 1451), tap(1600, 1700)}),
             {1700}},
        Case{"combination_clears_the_pending_tap",
             {{Ctrl, true, 1000},
              {Letter, true, 1050},
              {Letter, false, 1080},
              {Ctrl, false, 1100},
              {Ctrl, true, 1200},
              {Ctrl, false, 1250}},
             {}},
        Case{"other_key_between_taps_cancels",
             join({tap(1000, 1050), {{Letter, true, 1100}, {Letter, false, 1120}}, tap(1200, 1250)}),
             {}},
        Case{"other_key_released_between_taps_is_harmless",
             join({{{Letter, true, 900}}, tap(1000, 1050), {{Letter, false, 1100}}, tap(1200, 1250)}),
             {1250}},
        // Left Ctrl and right Ctrl are both Ctrl keys to the detector.
        Case{"left_then_right", join({tap(1000, 1050), tap(1100, 1200)}), {1200}},
        Case{"third_quick_tap_starts_a_new_pair",
             join({tap(1000, 1050), tap(1100, 1150), tap(1200, 1250), tap(1300, 1350)}),
             {1150, 1350}},
        Case{"held_with_auto_repeat_counts_as_a_clean_tap", held_with_repeat(), {3300}},
        Case{"second_ctrl_down_while_held_changes_nothing",
             {{Ctrl, true, 1000},
              {Ctrl, true, 1010},
              {Ctrl, false, 1050},
              {Ctrl, false, 1050},
              {Ctrl, true, 1100},
              {Ctrl, false, 1150}},
             {1150}},
        Case{"release_without_press_is_not_a_tap", join({{{Ctrl, false, 1000}}, tap(1100, 1150)}), {}},
        Case{"clock_wrapping_between_the_taps",
             join({tap(0xFFFFFF00u, 0xFFFFFF80u), tap(0x10, 0x50)}),
             {0x50}},
        Case{"earlier_time_is_a_huge_gap", join({tap(5000, 5100), tap(4000, 4050)}), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DoubleCtrlState, ClearsAfterAWakeAndTracksTheHeldKey) {
    HookState state;
    keyboard_hook_proc(state, {KeyKind::Ctrl, KeyMotion::Down, 10});
    EXPECT_TRUE(state.ctrl_down);
    EXPECT_TRUE(state.ctrl_clean);
    keyboard_hook_proc(state, {KeyKind::Ctrl, KeyMotion::Up, 20});
    EXPECT_EQ(state.last_tap_time, 20u);
    EXPECT_FALSE(state.ctrl_down);
    keyboard_hook_proc(state, {KeyKind::Ctrl, KeyMotion::Down, 30});
    EXPECT_TRUE(keyboard_hook_proc(state, {KeyKind::Ctrl, KeyMotion::Up, 40}));
    // The wake at 40 uses up the pending tap, so a third quick tap cannot pair with the second.
    EXPECT_EQ(state.last_tap_time, 0u);
    EXPECT_FALSE(state.ctrl_down);
}

} // namespace
} // namespace orvi::sys
