/*
 * Turns the current time, the stored data and the media session into ready strings and small fixed
 * arrays. Nothing here draws or keeps state; each function depends on its arguments alone.
 * Captions and glyphs are views of string literals and stay valid for the whole run, while
 * composed values are owned strings.
 */
#include "now_ui/now_labels.h"

#include "base/text.h"

#include <algorithm>
#include <fmt/format.h>

namespace orvi {

namespace {

constexpr std::array<std::string_view, 7> weekday_names{
    "Chủ nhật", "Thứ Hai", "Thứ Ba", "Thứ Tư", "Thứ Năm", "Thứ Sáu", "Thứ Bảy",
};

} // namespace

std::string_view weekday_name(int day_of_week) {
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives -1 +
    // 7 = 6, Saturday, and 7 gives 0, Sunday.
    int index = ((day_of_week % 7) + 7) % 7;
    return weekday_names[static_cast<std::size_t>(index)];
}

std::string clock_text(const LocalTime &now) {
    return fmt::format("{:02}:{:02}", now.hour, now.minute);
}

std::string date_text(const LocalTime &now) {
    return fmt::format("{}, {:02}/{:02}/{}", weekday_name(now.weekday), now.day, now.month, now.year);
}

std::array<StatRow, 3> stat_rows(const Data &data, const std::vector<ClipEntry> &clips) {
    auto open = std::count_if(data.notes.begin(), data.notes.end(), [](const Note &n) { return !n.done; });
    return {{
        {"Clipboard", fmt::format("{} mục", clips.size())},
        {"Việc cần làm", fmt::format("{} việc", open)},
        {"Nước hôm nay", fmt::format("{}/{} cốc", data.water.count, data.water.goal)},
    }};
}

std::string now_playing_title_line(const NowPlaying &now_playing) {
    return ellipsize(now_playing.title, 40);
}

std::string now_playing_detail_line(const NowPlaying &now_playing) {
    std::string line;
    // Pointers avoid copying the two strings.
    for (const std::string *part : {&now_playing.artist, &now_playing.app}) {
        if (part->empty())
            continue;
        // The separator needs text before it, so an app without an artist gets no leading dot.
        if (!line.empty())
            line += " · ";
        line += *part;
    }
    return ellipsize(line, 50);
}

std::array<MediaButton, 3> media_buttons_left_to_right(bool playing) {
    return {{
        {"⏮", MediaCommand::Previous},
        {playing ? "⏸" : "▶", MediaCommand::PlayPause},
        {"⏭", MediaCommand::Next},
    }};
}

} // namespace orvi
