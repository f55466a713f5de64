#pragma once
// The media-session watcher thread.

#include "base/channel.h"
#include "base/shared.h"
#include "media/now_playing.h"
#include "ui/repaint.h"

#include <optional>

namespace orvi {

void start_media_watcher(Receiver<MediaCommand> commands, Shared<std::optional<NowPlaying>> now_playing,
                         ui::RepaintHandle repaint);

} // namespace orvi
