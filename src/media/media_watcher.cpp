#include "media/media_watcher.h"

namespace orvi {

// Placeholder until the media watcher lands.
void start_media_watcher(Receiver<MediaCommand>, Shared<std::optional<NowPlaying>>, ui::RepaintHandle) {}

} // namespace orvi
