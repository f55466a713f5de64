// Media sessions on Linux: MPRIS players on the session bus, reached with synchronous GDBus calls
// on a private connection that belongs to the calling thread.

#include "sys/media_session.h"
#include "sys/thread_name.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string_view>
#include <thread>
#include <vector>

namespace orvi::sys {

namespace {

constexpr std::string_view mpris_prefix = "org.mpris.MediaPlayer2.";
constexpr const char* mpris_path = "/org/mpris/MediaPlayer2";
// Also the beginning of player_interface, so on_signal can accept both interfaces with a single
// starts_with.
constexpr const char* root_interface = "org.mpris.MediaPlayer2";
constexpr const char* player_interface = "org.mpris.MediaPlayer2.Player";
// A player that does not answer within this time counts as unreadable for this round.
constexpr int call_timeout_ms = 1000;

// unique_ptr skips its deleter for null, so the null result of a failed call or lookup can be
// wrapped without a check.
struct VariantDeleter {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantDeleter>;

struct ErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

// Closing outright is right only because the connection is private to one manager; on GLib's
// shared bus connection it would cut off other users in the process. The close comes before the
// unref because it still needs the object, and its errors are ignored since nothing is left to do
// about them.
struct ConnectionDeleter {
    void operator()(GDBusConnection* c) const {
        g_dbus_connection_close_sync(c, nullptr, nullptr);
        g_object_unref(c);
    }
};
using ConnectionPtr = std::unique_ptr<GDBusConnection, ConnectionDeleter>;

// name is the bus name that calls are addressed to and ties are ordered by; the readable name a
// player gives itself goes into state.source_app_id instead.
struct PlayerReading {
    std::string name;
    MediaSessionState state;
};

// The session bus address as the bus clients agree on it. GLib would also try X11 autolaunch,
// which starts a bus of its own; a desktop without a bus has no media sessions to show.
std::optional<std::string> session_bus_address() {
    // A variable set to an empty string counts as unset here and below. Without the first one,
    // XDG_RUNTIME_DIR=/run/user/1000 gives unix:path=/run/user/1000/bus, provided a socket exists
    // there.
    if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS"); env && *env)
        return std::string(env);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
        std::error_code ec;
        // The error_code overload keeps a missing or unreadable directory from throwing; it simply
        // counts as no socket.
        if (std::filesystem::is_socket(socket, ec))
            return "unix:path=" + socket.string();
    }
    return std::nullopt;
}

// Players choose the types they send, and g_variant_get_string requires a string, so null and
// every other type become empty text.
std::string variant_text(GVariant* value) {
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        return g_variant_get_string(value, nullptr);
    return {};
}

// xesam:artist is a list of names; some players send a single string instead.
std::string artist_text(GVariant* value) {
    if (!value)
        return {};
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        return g_variant_get_string(value, nullptr);
    if (!g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY))
        return {};
    std::string joined;
    gsize n = 0;
    // The returned array is newly allocated but its strings still belong to value. Hence g_free on
    // the array alone, and names are copied into joined before that.
    const gchar** names = g_variant_get_strv(value, &n);
    for (gsize i = 0; i < n; ++i) {
        // Empty names are skipped before the separator is added, so "A", "", "B" joins to "A, B"
        // with no doubled comma.
        if (!names[i] || !*names[i])
            continue;
        if (!joined.empty())
            joined += ", ";
        joined += names[i];
    }
    g_free(names);
    return joined;
}

} // namespace

// The bus signals that tell of a change: a player's properties (its track, its playback status)
// and the coming and going of players' names. GDBus delivers them on the main context that was
// the thread default when they were subscribed; a thread of their own runs that context.
class SessionSignals {
public:
    // The connection is borrowed, not referenced, so it has to outlive this object. m_loop is
    // built from m_context, which works because m_context is declared first.
    SessionSignals(GDBusConnection* connection, std::function<void()> on_change)
        : m_connection(connection), m_on_change(std::move(on_change)), m_context(g_main_context_new()),
          m_loop(g_main_loop_new(m_context, FALSE)) {
        // Pushed only around the two subscriptions, so that they bind to m_context; the pop gives
        // the calling thread its earlier default context back.
        g_main_context_push_thread_default(m_context);
        m_properties = g_dbus_connection_signal_subscribe(
            connection, nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged", mpris_path, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &SessionSignals::on_signal, this, nullptr);
        // The namespace flag makes the bus match the first argument against org.mpris.MediaPlayer2
        // and names below it, so other programs joining or leaving the bus do not wake us.
        m_names = g_dbus_connection_signal_subscribe(
            connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
            "/org/freedesktop/DBus", "org.mpris.MediaPlayer2", G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE,
            &SessionSignals::on_signal, this, nullptr);
        g_main_context_pop_thread_default(m_context);
        m_thread = std::thread([this] {
            name_this_thread("orvi-mpris");
            g_main_context_push_thread_default(m_context);
            g_main_loop_run(m_loop);
            g_main_context_pop_thread_default(m_context);
        });
    }
    ~SessionSignals() {
        g_dbus_connection_signal_unsubscribe(m_connection, m_properties);
        g_dbus_connection_signal_unsubscribe(m_connection, m_names);
        g_main_context_invoke(
            m_context,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop);
        // The thread uses the loop and the context until it ends, so both are released only after
        // the join. The join also means no callback is running on it once the destructor returns.
        m_thread.join();
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }
    SessionSignals(const SessionSignals&) = delete;
    SessionSignals& operator=(const SessionSignals&) = delete;

private:
    static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar*,
                          GVariant* parameters, gpointer self) {
        // Properties of the MPRIS interfaces only; a player's other objects say nothing here.
        if (std::string_view(interface) == "org.freedesktop.DBus.Properties") {
            const gchar* changed = nullptr;
            // The type is checked first because reading a child with the wrong format is an error
            // in GLib. "&s" borrows the text from parameters, so changed is neither freed nor kept
            // beyond this call.
            if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)")))
                g_variant_get_child(parameters, 0, "&s", &changed);
            if (!changed || !std::string_view(changed).starts_with(root_interface))
                return;
        }
        // Runs on the orvi-mpris thread, not on the one that called watch_media_sessions. The
        // callback must not replace or destroy this watcher, because the destructor would then
        // join the thread it is running on.
        static_cast<SessionSignals*>(self)->m_on_change();
    }

    GDBusConnection* m_connection;
    std::function<void()> m_on_change;
    GMainContext* m_context;
    GMainLoop* m_loop;
    guint m_properties = 0, m_names = 0;
    std::thread m_thread;
};

// Nothing here is locked, and every look for the current player changes round and playing_since,
// the one made by send_media_control included. Calls on one manager therefore must not overlap.
// The signal thread itself touches none of these fields.
struct MediaSessionManager::Impl {
    ConnectionPtr connection;
    std::unique_ptr<SessionSignals> signals; // before the connection goes
    // For each player seen playing: the round in which it started playing, so that of several
    // players the one that started last is current.
    std::map<std::string, std::uint64_t> playing_since;
    std::uint64_t round = 0;

    // A null result is the only sign of failure, whether from a time-out, a vanished player or a
    // reply that does not match reply_type; the error text is dropped. A floating parameters value
    // is consumed by the call. The no-auto-start flag keeps a mere query from launching a program.
    VariantPtr call(const char* destination, const char* path, const char* interface, const char* method,
                    GVariant* parameters, const GVariantType* reply_type) {
        GError* raw_error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(connection.get(), destination, path, interface, method,
                                                      parameters, reply_type, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                      call_timeout_ms, nullptr, &raw_error);
        ErrorPtr error(raw_error);
        return VariantPtr(reply);
    }

    std::vector<std::string> player_names() {
        std::vector<std::string> names;
        VariantPtr reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                "ListNames", nullptr, G_VARIANT_TYPE("(as)"));
        if (!reply)
            return names;
        GVariantIter* iter = nullptr;
        const gchar* name = nullptr;
        g_variant_get(reply.get(), "(as)", &iter);
        while (g_variant_iter_loop(iter, "&s", &name)) {
            std::string_view view(name);
            // The size test drops a name that is just the prefix with nothing after the dot.
            if (view.starts_with(mpris_prefix) && view.size() > mpris_prefix.size())
                names.emplace_back(view);
        }
        g_variant_iter_free(iter);
        // The bus promises no order, and current_player relies on this one to settle ties by name.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Makes two blocking calls, each with its own time limit, so three silent players can hold the
    // caller for about six seconds. A failed call leaves its fields at their defaults, and the
    // player still appears in the list.
    PlayerReading read_player(const std::string& name) {
        PlayerReading reading{name, {}};
        VariantPtr all = call(name.c_str(), mpris_path, "org.freedesktop.DBus.Properties", "GetAll",
                              g_variant_new("(s)", player_interface), G_VARIANT_TYPE("(a{sv})"));
        if (all) {
            VariantPtr props(g_variant_get_child_value(all.get(), 0));
            // Looking up with a type gives null when the entry is missing or of another type, so
            // "Paused", "Stopped" and a malformed status all count as not playing.
            VariantPtr status(g_variant_lookup_value(props.get(), "PlaybackStatus", G_VARIANT_TYPE_STRING));
            reading.state.playing = variant_text(status.get()) == "Playing";
            VariantPtr metadata(g_variant_lookup_value(props.get(), "Metadata", G_VARIANT_TYPE_VARDICT));
            if (metadata) {
                // Looked up without a type, since artist_text accepts two; variant_text does its
                // own check for the title.
                VariantPtr title(g_variant_lookup_value(metadata.get(), "xesam:title", nullptr));
                reading.state.title = variant_text(title.get());
                VariantPtr artist(g_variant_lookup_value(metadata.get(), "xesam:artist", nullptr));
                reading.state.artist = artist_text(artist.get());
            }
        }
        VariantPtr identity = call(name.c_str(), mpris_path, "org.freedesktop.DBus.Properties", "Get",
                                   g_variant_new("(ss)", root_interface, "Identity"), G_VARIANT_TYPE("(v)"));
        if (identity) {
            // The "(v)" reply is unwrapped twice: the tuple's child is the variant, and the text
            // lies inside that.
            VariantPtr value(g_variant_get_child_value(identity.get(), 0));
            VariantPtr inner(g_variant_get_variant(value.get()));
            reading.state.source_app_id = variant_text(inner.get());
        }
        return reading;
    }

    // The current player: the one that most recently started playing (of players that were
    // already playing when first seen together, the first by name), else the first by name that
    // has a title.
    std::optional<PlayerReading> current_player() {
        std::vector<PlayerReading> readings;
        for (const auto& name : player_names())
            readings.push_back(read_player(name));

        ++round;
        std::map<std::string, std::uint64_t> still_playing;
        for (const auto& r : readings) {
            if (!r.state.playing)
                continue;
            auto known = playing_since.find(r.name);
            // A player already known keeps its old round. If A has played since round 3 and B
            // starts in round 5, B wins with 5 against 3.
            still_playing[r.name] = known != playing_since.end() ? known->second : round;
        }
        // Replacing the whole map forgets players that paused, left or failed to answer, so one
        // that resumes gets a fresh, higher round.
        playing_since = std::move(still_playing);

        const PlayerReading* best = nullptr;
        for (const auto& r : readings) {
            // The strict comparison keeps the earlier name when rounds are equal. Each playing
            // reading was entered in the map above, so the [] lookups add nothing.
            if (r.state.playing && (!best || playing_since[r.name] > playing_since[best->name]))
                best = &r;
        }
        if (!best) {
            auto titled = std::find_if(readings.begin(), readings.end(),
                                       [](const PlayerReading& r) { return !r.state.title.empty(); });
            if (titled != readings.end())
                best = &*titled;
        }
        if (!best)
            return std::nullopt;
        // best points into the local readings, so the result is returned as a copy.
        return *best;
    }
};

MediaSessionManager::MediaSessionManager(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defined here, where Impl is complete, as unique_ptr needs for destroying it. A move passes on
// only the pointer, so a running watcher stays valid, but the moved-from manager has no Impl and
// must not be handed to the functions below.
MediaSessionManager::MediaSessionManager(MediaSessionManager&&) noexcept = default;
MediaSessionManager& MediaSessionManager::operator=(MediaSessionManager&&) noexcept = default;
MediaSessionManager::~MediaSessionManager() = default;

std::expected<MediaSessionManager, std::string> open_media_session_manager() {
    auto address = session_bus_address();
    if (!address)
        return std::unexpected("no session bus");
    GError* raw_error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address->c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw_error);
    ErrorPtr error(raw_error);
    if (!connection)
        return std::unexpected(error ? std::string(error->message) : std::string("no session bus"));
    // The watcher owns its connection: a lost bus must not end the process.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    auto impl = std::make_unique<MediaSessionManager::Impl>();
    impl->connection = ConnectionPtr(connection);
    return MediaSessionManager(std::move(impl));
}

std::optional<MediaSessionState> read_current_media_session(MediaSessionManager& manager) {
    auto player = manager.impl().current_player();
    if (!player)
        return std::nullopt;
    return player->state;
}

bool watch_media_sessions(MediaSessionManager& manager, std::function<void()> on_change) {
    // The old watcher is stopped and its thread joined before the new one subscribes, so the two
    // callbacks never overlap.
    manager.impl().signals.reset();
    manager.impl().signals =
        std::make_unique<SessionSignals>(manager.impl().connection.get(), std::move(on_change));
    return true;
}

void send_media_control(MediaSessionManager& manager, MediaControl control) {
    // The player is determined afresh, so the command goes to whichever is current now, which may
    // differ from the last one read.
    auto player = manager.impl().current_player();
    if (!player)
        return;
    const char* method = "PlayPause";
    switch (control) {
    case MediaControl::TogglePlayPause:
        method = "PlayPause";
        break;
    case MediaControl::SkipNext:
        method = "Next";
        break;
    case MediaControl::SkipPrevious:
        method = "Previous";
        break;
    }
    // The reply is waited for but discarded, so a player that refuses the command goes unreported.
    manager.impl().call(player->name.c_str(), mpris_path, player_interface, method, nullptr, nullptr);
}

} // namespace orvi::sys
