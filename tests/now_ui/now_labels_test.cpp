#include "now_ui/now_labels.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

TEST(NowLabels, WeekdayNamesFromSundayAndModuloSeven) {
    const std::pair<int, std::string_view> table[] = {
        {0, "Chủ nhật"}, {1, "Thứ Hai"}, {2, "Thứ Ba"},   {3, "Thứ Tư"},   {4, "Thứ Năm"},
        {5, "Thứ Sáu"},  {6, "Thứ Bảy"}, {7, "Chủ nhật"}, {13, "Thứ Bảy"}, {-1, "Thứ Bảy"},
    };
    for (const auto &[day, name] : table)
        EXPECT_EQ(weekday_name(day), name) << "day of week " << day;
}

TEST(NowLabels, ClockAndDateUseTwoDigitsAndFourDigitYear) {
    // Sunday 5 January 2025, 9:07.
    LocalTime now{.year = 2025, .month = 1, .day = 5, .weekday = 0, .hour = 9, .minute = 7, .second = 30};
    EXPECT_EQ(clock_text(now), "09:07");
    EXPECT_EQ(date_text(now), "Chủ nhật, 05/01/2025");

    LocalTime late{.year = 2024, .month = 12, .day = 31, .weekday = 2, .hour = 23, .minute = 59, .second = 0};
    EXPECT_EQ(clock_text(late), "23:59");
    EXPECT_EQ(date_text(late), "Thứ Ba, 31/12/2024");

    LocalTime midnight{.year = 2025, .month = 3, .day = 1, .weekday = 6, .hour = 0, .minute = 0, .second = 0};
    EXPECT_EQ(clock_text(midnight), "00:00");
}

TEST(NowLabels, CountersCountAllClipsOpenNotesAndWater) {
    Data data;
    data.notes = {{"a", false}, {"b", true}, {"c", false}, {"d", true}, {"e", true}};
    data.water.count = 4;
    data.water.goal = 8;
    std::vector<ClipEntry> clips(3);
    clips[1].pinned = true; // pinned items count too

    auto rows = stat_rows(data, clips);
    EXPECT_EQ(rows[0].caption, "Clipboard");
    EXPECT_EQ(rows[0].value, "3 mục");
    EXPECT_EQ(rows[1].caption, "Việc cần làm");
    EXPECT_EQ(rows[1].value, "2 việc");
    EXPECT_EQ(rows[2].caption, "Nước hôm nay");
    EXPECT_EQ(rows[2].value, "4/8 cốc");

    auto empty = stat_rows(Data{}, {});
    EXPECT_EQ(empty[0].value, "0 mục");
    EXPECT_EQ(empty[1].value, "0 việc");
    EXPECT_EQ(empty[2].value, "0/8 cốc");
}

TEST(NowLabels, DetailLineJoinsOnlyNonEmptyParts) {
    struct Case {
        std::string artist, app, expected;
    };
    const Case cases[] = {
        {"Sơn Tùng M-TP", "Spotify", "Sơn Tùng M-TP · Spotify"},
        {"", "Spotify", "Spotify"},
        {"Mỹ Tâm", "", "Mỹ Tâm"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        NowPlaying np{.title = "Bài hát", .artist = c.artist, .app = c.app, .playing = true};
        EXPECT_EQ(now_playing_detail_line(np), c.expected) << c.artist << " / " << c.app;
    }
}

TEST(NowLabels, LinesAreCutToTheirCharacterLimits) {
    NowPlaying np;
    np.title = std::string(45, 'x');
    np.artist = std::string(30, 'a');
    np.app = std::string(30, 'b');
    EXPECT_EQ(now_playing_title_line(np), std::string(40, 'x') + "…");
    EXPECT_EQ(now_playing_detail_line(np), std::string(30, 'a') + " · " + std::string(17, 'b') + "…");

    // Characters, not bytes: 40 Vietnamese letters of two bytes each stay whole.
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += "ễ";
    np.title = forty;
    EXPECT_EQ(now_playing_title_line(np), forty);
    np.title = "  Nơi   này\tcó anh  ";
    EXPECT_EQ(now_playing_title_line(np), "Nơi này có anh");
}

TEST(NowLabels, ButtonsReadPreviousPlayPauseNext) {
    auto playing = media_buttons_left_to_right(true);
    EXPECT_EQ(playing[0].glyph, "⏮");
    EXPECT_EQ(playing[0].command, MediaCommand::Previous);
    EXPECT_EQ(playing[1].glyph, "⏸");
    EXPECT_EQ(playing[1].command, MediaCommand::PlayPause);
    EXPECT_EQ(playing[2].glyph, "⏭");
    EXPECT_EQ(playing[2].command, MediaCommand::Next);

    auto paused = media_buttons_left_to_right(false);
    EXPECT_EQ(paused[1].glyph, "▶");
    EXPECT_EQ(paused[1].command, MediaCommand::PlayPause);

    // The commands travel as the bytes 0, 1, 2.
    EXPECT_EQ(static_cast<int>(MediaCommand::PlayPause), 0);
    EXPECT_EQ(static_cast<int>(MediaCommand::Next), 1);
    EXPECT_EQ(static_cast<int>(MediaCommand::Previous), 2);
}

} // namespace
} // namespace orvi
