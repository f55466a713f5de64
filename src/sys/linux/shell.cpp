/*
 * Opens targets with the desktop's own tools. reveal first asks the file manager over D-Bus to
 * show the item and, if that gets no answer, falls back to shell_open on the containing folder,
 * which starts xdg-open detached.
 */
#include "sys/shell.h"

#include "base/fs_path.h"
#include "sys/linux/detached_spawn.h"
#include "sys/linux/file_uri.h"
#include "sys/linux/session_bus.h"

#include <gio/gio.h>

#include <thread>

namespace orvi::sys {

namespace {

// How long the file manager may take to answer before the folder is opened instead.
constexpr int show_items_timeout_ms = 3000;

bool show_in_file_manager(const std::filesystem::path& path) {
    // Pushed before the connection is made, so that its signals are not delivered to the
    // application's main loop. The pop has to happen on this same thread.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    bool shown = false;
    if (GDBusConnection* connection = linux_desktop::open_private_session_bus()) {
        GVariantBuilder uris;
        g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
        std::string uri = linux_desktop::file_uri(path);
        g_variant_builder_add(&uris, "s", uri.c_str());
        // g_variant_new consumes the builder and the call takes over the floating tuple, so
        // neither is freed here. An error or a time-out gives null.
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
            G_DBUS_CALL_FLAGS_NONE, show_items_timeout_ms, nullptr, nullptr);
        if (reply) {
            shown = true;
            g_variant_unref(reply);
        }
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return shown;
}

} // namespace

void shell_open(const std::string& target) {
    std::filesystem::path opener = find_on_path("xdg-open");
    if (opener.empty())
        return;
    linux_desktop::spawn_detached({{opener, {"xdg-open", target}}}, false);
}

void reveal(const std::filesystem::path& path) {
    try {
        // The bus call can block for seconds, hence the thread; it holds its own copy of the path
        // because it outlives this call.
        std::thread([path] {
            if (show_in_file_manager(path))
                return;
            // A bare "a.txt" has an empty parent path, so the path is made absolute before its
            // parent is taken.
            std::error_code ec;
            std::filesystem::path absolute = std::filesystem::absolute(path, ec);
            shell_open(path_to_utf8((ec ? path : absolute).parent_path()));
        }).detach();
    } catch (const std::system_error&) {
    }
}

} // namespace orvi::sys
