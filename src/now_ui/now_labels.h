#pragma once
// The texts of the "Hiện tại" tab: clock, date, counters and the now-playing lines, and the
// order of the media buttons.

#include "clipboard/clip_entry.h"
#include "data/data.h"
#include "media/now_playing.h"
#include "sys/local_time.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

// Day of week (0 = Sunday) taken modulo 7: "Chủ nhật", "Thứ Hai" … "Thứ Bảy".
std::string_view weekday_name(int day_of_week);

// "09:07"
std::string clock_text(const LocalTime &now);
// "Chủ nhật, 05/01/2025"
std::string date_text(const LocalTime &now);

struct StatRow {
    std::string_view caption;
    std::string value;
};

// Clipboard items (pinned included), open to-dos and today's water, in the order drawn.
std::array<StatRow, 3> stat_rows(const Data &data, const std::vector<ClipEntry> &clips);

// The title cut to 40 characters.
std::string now_playing_title_line(const NowPlaying &now_playing);
// The non-empty ones of artist and app joined by " · ", cut to 50 characters.
std::string now_playing_detail_line(const NowPlaying &now_playing);

struct MediaButton {
    std::string_view glyph;
    MediaCommand command;
};

// From left to right: previous, play/pause ("⏸" while playing, "▶" otherwise), next.
std::array<MediaButton, 3> media_buttons_left_to_right(bool playing);

inline constexpr std::string_view media_empty_label = "Không có nhạc đang phát";
inline constexpr std::string_view media_empty_hint =
    "Mở Spotify, YouTube hay Media Player, đảo sẽ hiện bài hát và nút điều khiển.";

} // namespace orvi
