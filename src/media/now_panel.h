#pragma once
// The "Hiện tại" tab's blocks: the clock and counters header, and the media block.

#include "app/clip_entry.h"
#include "app/data.h"
#include "app/local_time.h"
#include "base/channel.h"
#include "media/now_playing.h"

#include <optional>
#include <vector>

namespace orvi {

void now_header(const LocalTime& now, const Data& data, const std::vector<ClipEntry>& clips);
void media_block(const std::optional<NowPlaying>& now_playing, const Sender<MediaCommand>& commands);

} // namespace orvi
