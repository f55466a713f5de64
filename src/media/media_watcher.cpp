#include "media/media_watcher.h"

#include "base/utf8.h"
#include "sys/thread_name.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

namespace orvi {

namespace {

using namespace std::chrono_literals;

// Between reads while nothing is pressed, where the platform does not announce changes; where it
// does, the watcher sleeps until one comes (reading anyway once a minute).
constexpr auto command_wait = 1500ms;
constexpr auto longest_wait = 60s;
// After a change notice, so that a burst of notices (a new track changes several properties)
// costs one read.
constexpr auto settle_after_notice = 50ms;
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

std::optional<NowPlaying> now_playing_from_session(const std::optional<sys::MediaSessionState>& session) {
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

bool store_now_playing(const Shared<std::optional<NowPlaying>>& now_playing,
                       std::optional<NowPlaying> value) {
    auto stored = now_playing.lock();
    if (*stored == value)
        return false;
    *stored = std::move(value);
    return true;
}

// What wakes the watcher: a command of the media buttons, a change notice of the platform, or
// the end of the command channel.
struct Wake {
    enum class Kind : std::uint8_t { Command, Changed, Closed } kind;
    MediaCommand command = MediaCommand::PlayPause;
};

void media_watcher(Receiver<MediaCommand> commands, Shared<std::optional<NowPlaying>> now_playing,
                   RepaintHandle repaint) {
    sys::name_this_thread("orvi-media");
    auto manager = sys::open_media_session_manager();
    if (!manager)
        return;
    // Commands and change notices meet in one channel, so that one wait serves both. The
    // forwarding thread sleeps in the command channel itself.
    auto wakes = make_channel<Wake>();
    bool announced = sys::watch_media_sessions(
        *manager, [sender = wakes.sender] { sender.send(Wake{Wake::Kind::Changed}); });
    std::thread([commands = std::move(commands), sender = std::move(wakes.sender)]() mutable {
        sys::name_this_thread("orvi-media-keys");
        while (true) {
            auto received = commands.recv_for(std::chrono::hours(24));
            if (received.status == RecvStatus::Closed) {
                sender.send(Wake{Wake::Kind::Closed});
                return;
            }
            if (received && !sender.send(Wake{Wake::Kind::Command, *received.value}))
                return;
        }
    }).detach();
    // What plays already is shown at once.
    if (store_now_playing(now_playing, now_playing_from_session(sys::read_current_media_session(*manager))))
        repaint.request_repaint();
    while (true) {
        auto received = wakes.receiver.recv_for(announced ? std::chrono::milliseconds(longest_wait)
                                                          : std::chrono::milliseconds(command_wait));
        if (received.status == RecvStatus::Closed || (received && received.value->kind == Wake::Kind::Closed))
            return;
        if (received && received.value->kind == Wake::Kind::Command) {
            sys::send_media_control(*manager, control_for(received.value->command));
            std::this_thread::sleep_for(settle_after_command);
        } else if (received) {
            std::this_thread::sleep_for(settle_after_notice);
        }
        // Notices that came meanwhile are answered by the read below; commands are kept.
        while (auto more = wakes.receiver.try_recv()) {
            if (more.value->kind == Wake::Kind::Closed)
                return;
            if (more.value->kind == Wake::Kind::Command) {
                sys::send_media_control(*manager, control_for(more.value->command));
                std::this_thread::sleep_for(settle_after_command);
            }
        }
        auto value = now_playing_from_session(sys::read_current_media_session(*manager));
        if (store_now_playing(now_playing, std::move(value)))
            repaint.request_repaint();
    }
}

void start_media_watcher(Receiver<MediaCommand> commands, Shared<std::optional<NowPlaying>> now_playing,
                         RepaintHandle repaint) {
    std::thread(media_watcher, std::move(commands), std::move(now_playing), std::move(repaint)).detach();
}

} // namespace orvi
