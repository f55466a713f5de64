// Media sessions on Windows: the global system media transport controls of the Windows Runtime,
// reached from the calling thread in the multithreaded apartment. Where the runtime or its
// session manager is absent (Windows before 10 1809, Wine), there is no manager to open and the
// island shows no session.

#include "sys/media_session.h"

#include "sys/win32/com.h"
#include "sys/win32/winrt_media_control.h"
#include "sys/win32/winrt_runtime.h"

#include <chrono>
#include <optional>

namespace orvi::sys {

namespace {

using namespace win32;
using namespace win32::media_control;

// How long one operation of the session manager or of a player may take. One that is still
// running then is cancelled and counts as failed, so that a player that never answers shows no
// session (and is tried again at the next read) instead of stopping the watcher for good.
constexpr std::chrono::milliseconds operation_limit{5000};

} // namespace

struct MediaSessionManager::Impl {
    // In order of going: the references, then the runtime, then the apartment.
    ComApartment apartment;
    std::optional<WindowsRuntime> runtime;
    ComPtr<IGlobalSystemMediaTransportControlsSessionManager> manager;

    // The current session, taken anew at every use: players come and go.
    ComPtr<IGlobalSystemMediaTransportControlsSession> current_session() const {
        ComPtr<IGlobalSystemMediaTransportControlsSession> session;
        if (FAILED(manager->GetCurrentSession(session.out())))
            session.reset();
        return session;
    }
};

MediaSessionManager::MediaSessionManager(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
MediaSessionManager::MediaSessionManager(MediaSessionManager&&) noexcept = default;
MediaSessionManager& MediaSessionManager::operator=(MediaSessionManager&&) noexcept = default;
MediaSessionManager::~MediaSessionManager() = default;

std::expected<MediaSessionManager, std::string> open_media_session_manager() {
    auto impl = std::make_unique<MediaSessionManager::Impl>();
    if (!impl->apartment.usable())
        return std::unexpected(runtime_failure_text("no COM apartment", impl->apartment.result()));
    auto runtime = WindowsRuntime::load();
    if (!runtime)
        return std::unexpected(runtime.error());
    impl->runtime = std::move(*runtime);

    ComPtr<IGlobalSystemMediaTransportControlsSessionManagerStatics> statics;
    HRESULT result =
        impl->runtime->activation_factory(manager_class_name, iid_manager_statics, statics.out_void());
    if (FAILED(result))
        return std::unexpected(runtime_failure_text("no media session manager", result));
    ComPtr<ManagerRequest> request;
    result = statics->RequestAsync(request.out());
    if (SUCCEEDED(result))
        result = async_result(request.get(), operation_limit, impl->manager);
    if (FAILED(result))
        return std::unexpected(runtime_failure_text("media session manager not granted", result));
    return MediaSessionManager(std::move(impl));
}

std::optional<MediaSessionState> read_current_media_session(MediaSessionManager& manager) {
    auto& impl = manager.impl();
    auto session = impl.current_session();
    if (!session)
        return std::nullopt;
    ComPtr<MediaPropertiesRequest> request;
    ComPtr<IGlobalSystemMediaTransportControlsSessionMediaProperties> properties;
    if (FAILED(session->TryGetMediaPropertiesAsync(request.out())) ||
        FAILED(async_result(request.get(), operation_limit, properties)))
        return std::nullopt;
    RuntimeString text(*impl.runtime);
    if (FAILED(properties->get_Title(text.out())))
        return std::nullopt;
    MediaSessionState state;
    state.title = text.utf8();
    // Without a title there is nothing to show; the rest is not asked for.
    if (state.title.empty())
        return state;

    ComPtr<IGlobalSystemMediaTransportControlsSessionPlaybackInfo> playback;
    PlaybackStatus status = PlaybackStatus::Closed;
    state.playing = SUCCEEDED(session->GetPlaybackInfo(playback.out())) && playback &&
                    SUCCEEDED(playback->get_PlaybackStatus(&status)) && status == PlaybackStatus::Playing;
    if (SUCCEEDED(session->get_SourceAppUserModelId(text.out())))
        state.source_app_id = text.utf8();
    if (SUCCEEDED(properties->get_Artist(text.out())))
        state.artist = text.utf8();
    return state;
}

// The session manager's change events are not subscribed: callers read again periodically, and
// each read takes the current session anew.
bool watch_media_sessions(MediaSessionManager&, std::function<void()>) {
    return false;
}

void send_media_control(MediaSessionManager& manager, MediaControl control) {
    auto session = manager.impl().current_session();
    if (!session)
        return;
    ComPtr<ControlRequest> request;
    HRESULT result = E_INVALIDARG;
    switch (control) {
    case MediaControl::TogglePlayPause:
        result = session->TryTogglePlayPauseAsync(request.out());
        break;
    case MediaControl::SkipNext:
        result = session->TrySkipNextAsync(request.out());
        break;
    case MediaControl::SkipPrevious:
        result = session->TrySkipPreviousAsync(request.out());
        break;
    }
    // Whether the player took it shows in the next read.
    if (SUCCEEDED(result))
        wait_for_async(request.get(), operation_limit);
}

} // namespace orvi::sys
