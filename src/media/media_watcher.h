#pragma once
// The media-session watcher thread: keeps the shared NowPlaying up to date and carries out the
// commands of the media buttons.

#include "base/channel.h"
#include "base/repaint.h"
#include "base/shared.h"
#include "media/now_playing.h"
#include "sys/media_session.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvi {

// The application's name from a session's source application id: the part after the last
// backslash, without any trailing ".exe" (exact case, repeated ones too).
std::string media_app_name(std::string_view source_app_id);

// What a read of the current session shows; none without a session or with an empty title.
std::optional<NowPlaying> now_playing_from_session(const std::optional<sys::MediaSessionState> &session);

// Compare-then-store under the lock; true when the stored value changed.
bool store_now_playing(const Shared<std::optional<NowPlaying>> &now_playing, std::optional<NowPlaying> value);

// The thread's body: waits for a command (up to 1.5 s, or until the platform announces a change
// where it does), carries it out and pauses 250 ms, reads the session and stores it, asking for a
// repaint only when it changed. Returns when the command
// channel is closed, or at once when there is no session manager to reach.
void media_watcher(Receiver<MediaCommand> commands, Shared<std::optional<NowPlaying>> now_playing,
                   RepaintHandle repaint);

// Starts media_watcher on a detached thread.
void start_media_watcher(Receiver<MediaCommand> commands, Shared<std::optional<NowPlaying>> now_playing,
                         RepaintHandle repaint);

} // namespace orvi
