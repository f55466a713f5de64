#pragma once
// The "Hiện tại" tab's blocks: the clock and counters header, and the media block.

#include "base/channel.h"
#include "clipboard/clip_entry.h"
#include "data/data.h"
#include "media/now_playing.h"
#include "sys/local_time.h"

#include <optional>
#include <string_view>
#include <vector>

namespace orvi {

// The clock panel, 12 points of space and the counters, side by side.
void now_header(const LocalTime &now, const Data &data, const std::vector<ClipEntry> &clips);
void clock_panel(const LocalTime &now);
void stat_tiles(const Data &data, const std::vector<ClipEntry> &clips);
void stat_tile(std::string_view caption, std::string_view value);

// The media block inside its card: the empty state without a session, else the now-playing card.
void media_block(const std::optional<NowPlaying> &now_playing, const Sender<MediaCommand> &commands);
void media_empty_state(const std::optional<NowPlaying> &now_playing, const Sender<MediaCommand> &commands);
void now_playing_card(const NowPlaying &now_playing, const Sender<MediaCommand> &commands);
void now_playing_text(const NowPlaying &now_playing);
// Previous, play/pause and next at the right end of the current row; a click sends its command.
void media_buttons(bool playing, const Sender<MediaCommand> &commands);
// A round button (at least 36 × 36) showing `glyph` at 16 points; true when clicked.
bool icon_button(std::string_view glyph, std::string_view id);

} // namespace orvi
