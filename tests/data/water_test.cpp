/*
 * Checks the water counter's day change at two levels, then the growth value drawn from it.
 * water_roll_over is tested alone on a table of records, while water_day_rollover is tested on an
 * App, where a change of day must also save the data.
 */
#include "app/water_day.h"
#include "data/water.h"

#include "app/app.h"
#include "data/panel_save.h"
#include "sys/local_time.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace orvi {
namespace {

TEST(WaterDayKey, ZeroPadsYearMonthAndDay) {
    EXPECT_EQ(water_day_key(LocalTime{2026, 3, 7}), "2026-03-07");
    EXPECT_EQ(water_day_key(LocalTime{999, 12, 31}), "0999-12-31");
}

// The braces of a Water give goal, count, day and streak, in that order.
struct RollCase {
    const char *name;
    Water before;
    const char *today;
    Water after;
    bool changed;
};

void PrintTo(const RollCase &c, std::ostream *os) {
    *os << c.name;
}

class WaterRollOver : public ::testing::TestWithParam<RollCase> {};

// Works on a copy, because the function edits the record in place and reports by its result
// whether the day changed.
TEST_P(WaterRollOver, JudgesOnlyTheLastRecordedDay) {
    const RollCase &c = GetParam();
    Water water = c.before;
    EXPECT_EQ(water_roll_over(water, c.today), c.changed);
    EXPECT_EQ(water, c.after);
}

// A new day sets the count to 0 and stores the date. With a recorded day, a count that reached the
// goal adds one to the streak and a lower one clears it: 8 of 8 turns 3 into 4, 7 of 8 turns it
// into 0. An empty day has nothing to judge, so the streak stays. Dates are compared only for
// being different, so a gap or an earlier date counts as one new day.
INSTANTIATE_TEST_SUITE_P(
    Days, WaterRollOver,
    ::testing::Values(
        RollCase{"FirstStartKeepsStreakAndCount", {8, 0, "", 0}, "2026-01-05", {8, 0, "2026-01-05", 0}, true},
        RollCase{"FirstRollOverKeepsAnOldStreak", {8, 3, "", 5}, "2026-01-05", {8, 0, "2026-01-05", 5}, true},
        RollCase{
            "SameDayChangesNothing", {8, 5, "2026-01-05", 2}, "2026-01-05", {8, 5, "2026-01-05", 2}, false},
        RollCase{"GoalReachedExtendsTheStreak",
                 {8, 8, "2026-01-05", 3},
                 "2026-01-06",
                 {8, 0, "2026-01-06", 4},
                 true},
        RollCase{
            "AboveTheGoalCountsToo", {8, 12, "2026-01-05", 3}, "2026-01-06", {8, 0, "2026-01-06", 4}, true},
        RollCase{
            "MissedResetsTheStreak", {8, 7, "2026-01-05", 3}, "2026-01-06", {8, 0, "2026-01-06", 0}, true},
        RollCase{"SkippedDaysNeitherBreakNorExtend",
                 {8, 8, "2026-01-05", 3},
                 "2026-01-08",
                 {8, 0, "2026-01-08", 4},
                 true},
        RollCase{"AnEarlierDateIsANewDayToo",
                 {8, 8, "2026-01-05", 3},
                 "2026-01-04",
                 {8, 0, "2026-01-04", 4},
                 true},
        RollCase{"GoalZeroIsAlwaysMet", {0, 0, "2026-01-05", 1}, "2026-01-06", {0, 0, "2026-01-06", 2}, true},
        RollCase{"StreakSaturates",
                 {1, 1, "2026-01-05", UINT32_MAX},
                 "2026-01-06",
                 {1, 0, "2026-01-06", UINT32_MAX},
                 true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WaterDayRollover, SavesOnceWhenTheDayChanges) {
    std::vector<Data> saves;
    set_save_observer_for_testing([&](const Data &d) { saves.push_back(d); });
    App app;
    app.data.water = Water{8, 8, "2026-01-05", 3};
    water_day_rollover(app, LocalTime{2026, 1, 6});
    // The same date again must change nothing and so must not save a second time.
    water_day_rollover(app, LocalTime{2026, 1, 6});
    // Removed before the first ASSERT, which may return early: the observer refers to the local
    // vector and must not outlive it.
    set_save_observer_for_testing({});
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].water, (Water{8, 0, "2026-01-06", 4}));
    EXPECT_EQ(app.data.water, saves[0].water);
}

// Growth is count over goal, at most 1. A goal of 0 gives 0 with nothing drunk and 1 from the
// first glass, without dividing by zero.
TEST(WaterGrowth, IsCappedAndSafeForGoalZero) {
    EXPECT_FLOAT_EQ(water_growth(Water{8, 0, "", 0}), 0);
    EXPECT_FLOAT_EQ(water_growth(Water{8, 4, "", 0}), 0.5f);
    EXPECT_FLOAT_EQ(water_growth(Water{8, 8, "", 0}), 1);
    EXPECT_FLOAT_EQ(water_growth(Water{8, 12, "", 0}), 1);
    EXPECT_FLOAT_EQ(water_growth(Water{0, 0, "", 0}), 0);
    EXPECT_FLOAT_EQ(water_growth(Water{0, 1, "", 0}), 1);
    EXPECT_FLOAT_EQ(water_growth(Water{3, 1, "", 0}), 1.0f / 3.0f);
}

} // namespace
} // namespace orvi
