#include "sys/shell.h"

#include "base/fs_path.h"
#include "sys/linux/file_uri.h"
#include "sys/linux/session_bus.h"

#include <gio/gio.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace orvi::sys {

namespace {

// How long the file manager may take to answer before the folder is opened instead.
constexpr int show_items_timeout_ms = 3000;

// Frees the child's process-table entry whenever it ends, so no zombie stays behind.
void reap_in_background(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child still runs; only its exit status lingers.
    }
}

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        for (int fd : {0, 1, 2})
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
        posix_spawnattr_init(&attr);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        // Its own session: the opened program outlives us and gets none of our terminal's signals.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
};

bool show_in_file_manager(const std::filesystem::path& path) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    bool shown = false;
    if (GDBusConnection* connection = linux_desktop::open_private_session_bus()) {
        GVariantBuilder uris;
        g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
        std::string uri = linux_desktop::file_uri(path);
        g_variant_builder_add(&uris, "s", uri.c_str());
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
    SpawnSetup setup;
    std::string program = "xdg-open";
    std::string argument = target;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "xdg-open", &setup.actions, &setup.attr, argv, environ) != 0)
        return;
    reap_in_background(pid);
}

void reveal(const std::filesystem::path& path) {
    try {
        std::thread([path] {
            if (show_in_file_manager(path))
                return;
            std::error_code ec;
            std::filesystem::path absolute = std::filesystem::absolute(path, ec);
            shell_open(path_to_utf8((ec ? path : absolute).parent_path()));
        }).detach();
    } catch (const std::system_error&) {
    }
}

} // namespace orvi::sys
