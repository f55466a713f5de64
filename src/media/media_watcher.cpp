#include "media/media_watcher.h"

#include "base/utf8.h"

#include <chrono>
#include <thread>
#include <utility>

namespace orvi {

namespace {

using namespace std::chrono_literals;

// Between reads while nothing is pressed.
constexpr auto command_wait = 1500ms;
// After a command, so that the player has changed its state before it is read.
constexpr auto settle_after_command = 250ms;

sys::MediaControl control_for(MediaCommand command) {
    switch (command) {
    case MediaCommand::PlayPause:
        return sys::MediaControl::TogglePlayPause;
    case MediaCommand::Next:
        return sys::MediaControl::SkipNext;
    case MediaCommand::Previous:
        return sys::MediaControl::SkipPrevious;
    }
    return sys::MediaControl::TogglePlayPause;
}

} // namespace

std::string media_app_name(std::string_view source_app_id) {
    std::string_view name = source_app_id;
    if (auto slash = name.rfind('\\'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    while (name.ends_with(".exe"))
        name.remove_suffix(4);
    return std::string(name);
}

std::optional<NowPlaying> now_playing_from_session(const std::optional<sys::MediaSessionState> &session) {
    if (!session || session->title.empty())
        return std::nullopt;
    // Player texts are drawn as they come; the GUI shows precomposed letters only.
    return NowPlaying{
        .title = to_nfc(session->title),
        .artist = to_nfc(session->artist),
        .app = media_app_name(to_nfc(session->source_app_id)),
        .playing = session->playing,
    };
}

bool store_now_playing(const Shared<std::optional<NowPlaying>> &now_playing,
                       std::optional<NowPlaying> value) {
    auto stored = now_playing.lock();
    if (*stored == value)
        return false;
    *stored = std::move(value);
    return true;
}

void media_watcher(Receiver<MediaCommand> commands, Shared<std::optional<NowPlaying>> now_playing,
                   ui::RepaintHandle repaint) {
    auto manager = sys::open_media_session_manager();
    if (!manager)
        return;
    while (true) {
        auto received = commands.recv_for(command_wait);
        if (received.status == RecvStatus::Closed)
            return;
        if (received) {
            sys::send_media_control(*manager, control_for(*received.value));
            std::this_thread::sleep_for(settle_after_command);
        }
        auto value = now_playing_from_session(sys::read_current_media_session(*manager));
        if (store_now_playing(now_playing, std::move(value)))
            repaint.request_repaint();
    }
}

void start_media_watcher(Receiver<MediaCommand> commands, Shared<std::optional<NowPlaying>> now_playing,
                         ui::RepaintHandle repaint) {
    std::thread(media_watcher, std::move(commands), std::move(now_playing), std::move(repaint)).detach();
}

} // namespace orvi
