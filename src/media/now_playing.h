#pragma once
// What the media-session watcher reports, and the commands the "Hiện tại" tab sends it.

#include <cstdint>
#include <string>

namespace orvi {

// The current media session; there is none without a title.
struct NowPlaying {
    std::string title; // never empty
    std::string artist;
    std::string app; // the playing application's name
    bool playing = false;
    bool operator==(const NowPlaying &) const = default;
};

// One byte from the UI thread to the watcher.
enum class MediaCommand : std::uint8_t { PlayPause = 0, Next = 1, Previous = 2 };

} // namespace orvi
