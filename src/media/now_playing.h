#pragma once
// What the media-session watcher reports, and the commands the "Hiện tại" tab sends it.

#include <string>

namespace orvi {

struct NowPlaying {
    std::string title;
    std::string artist;
    std::string app;
    bool playing = false;
    bool operator==(const NowPlaying&) const = default;
};

enum class MediaCommand { PlayPause, Next, Previous };

} // namespace orvi
