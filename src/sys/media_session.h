#pragma once
// The desktop's media sessions: which player is current, what it plays, and the transport
// controls (play/pause, next, previous) sent to it.
//
// Everything here is blocking and meant for one dedicated thread; a manager is used by one
// thread at a time.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvi::sys {

// What the current session reports. Fields the session could not deliver are left empty or false.
struct MediaSessionState {
    std::string title;         // may be empty
    std::string artist;        // several artists joined with ", "
    std::string source_app_id; // the player's application id or name
    bool playing = false;      // its playback status is Playing
};

enum class MediaControl : std::uint8_t { TogglePlayPause, SkipNext, SkipPrevious };

class MediaSessionManager {
public:
    struct Impl;
    explicit MediaSessionManager(std::unique_ptr<Impl> impl);
    MediaSessionManager(MediaSessionManager &&) noexcept;
    MediaSessionManager &operator=(MediaSessionManager &&) noexcept;
    ~MediaSessionManager();

    Impl &impl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

// The session manager of the user's desktop; an error text when there is none to reach.
std::expected<MediaSessionManager, std::string> open_media_session_manager();

// The current session's state; none when there is no current session or it cannot be read.
std::optional<MediaSessionState> read_current_media_session(MediaSessionManager &manager);

// Asks for `on_change` to be called, from a thread of the platform layer, whenever the sessions
// may have changed: a player came or went, or its track or playback status changed. True when the
// platform announces such changes; false when they can only be seen by reading again.
bool watch_media_sessions(MediaSessionManager &manager, std::function<void()> on_change);

// Sends a transport control to the current session and waits until it was delivered. Failures,
// and the absence of a current session, are ignored: the next read shows what really happened.
void send_media_control(MediaSessionManager &manager, MediaControl control);

} // namespace orvi::sys
