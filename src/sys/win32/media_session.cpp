#include "sys/media_session.h"

// The media sessions of the Windows Runtime are not reached by this build yet: the manager is
// absent, so the island shows no session, as on a Windows without that runtime.

namespace orvi::sys {

struct MediaSessionManager::Impl {};

MediaSessionManager::MediaSessionManager(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
MediaSessionManager::MediaSessionManager(MediaSessionManager&&) noexcept = default;
MediaSessionManager& MediaSessionManager::operator=(MediaSessionManager&&) noexcept = default;
MediaSessionManager::~MediaSessionManager() = default;

std::expected<MediaSessionManager, std::string> open_media_session_manager() {
    return std::unexpected(std::string("no media session manager in this build"));
}

std::optional<MediaSessionState> read_current_media_session(MediaSessionManager&) {
    return std::nullopt;
}

// No session is ever current here, so no change is ever announced: callers read again.
bool watch_media_sessions(MediaSessionManager&, std::function<void()>) {
    return false;
}

void send_media_control(MediaSessionManager&, MediaControl) {}

} // namespace orvi::sys
