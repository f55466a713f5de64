/*
 * Runs the service on a thread with its own GLib main context, so a test can make blocking calls
 * to it from the same process. The constructor starts the thread and waits until the object and
 * the name are in place, or throws if either fails. From then on the main loop passes each call to
 * the handler on that thread, so state the handler shares with the test needs its own locking. The
 * destructor ends the loop and joins the thread.
 */
#pragma once
// A small D-Bus service written for a test: owns a name on a given bus and answers the methods of
// one object on its own thread, the way the desktop's real service would.

#include <gio/gio.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace orvi::testing {

// Opens a private connection to the bus at `address`; null on failure.
inline GDBusConnection* connect_bus(const std::string& address) {
    // The second flag makes the connection register with the bus; without it there would be no
    // unique name and no way to own another.
    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection* c =
        g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, nullptr);
    // A bus that goes away during a test then does not end the test process. The caller owns the
    // returned connection.
    if (c)
        g_dbus_connection_set_exit_on_close(c, FALSE);
    return c;
}

class DbusStandIn {
public:
    // Answers a call: returns the reply's (floating) value, or null for an empty reply.
    using Handler = std::function<GVariant*(const std::string& method, GVariant* params)>;

    DbusStandIn(const std::string& address, const std::string& name, const std::string& path,
                const std::string& interface_xml, Handler handler)
        : m_handler(std::move(handler)) {
        // The lambda copies the strings, so the references that run() takes stay valid after the
        // constructor's arguments are gone.
        m_thread = std::thread([=, this] { run(address, name, path, interface_xml); });
        std::unique_lock lock(m_mutex);
        // The condition is tested before waiting too, so a thread that finishes its start early is
        // not missed.
        m_ready.wait(lock, [&] { return m_state != State::Starting; });
        if (m_state != State::Serving) {
            lock.unlock();
            // Must come before the throw: the destructor does not run for an object whose
            // constructor throws, and destroying a thread that was not joined ends the program.
            m_thread.join();
            throw std::runtime_error("stand-in for " + name + " could not start");
        }
    }
    ~DbusStandIn() {
        // The quit is queued on the service's context instead of made from here. One made before
        // g_main_loop_run() begins would be lost, whereas a queued one waits for the loop.
        g_main_context_invoke(
            m_context,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop);
        m_thread.join();
    }
    DbusStandIn(const DbusStandIn&) = delete;
    DbusStandIn& operator=(const DbusStandIn&) = delete;

private:
    enum class State { Starting, Serving, Failed };

    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* params, GDBusMethodInvocation* invocation, gpointer self) {
        GVariant* reply = static_cast<DbusStandIn*>(self)->m_handler(method, params);
        g_dbus_method_invocation_return_value(invocation, reply);
    }

    void run(const std::string& address, const std::string& name, const std::string& path,
             const std::string& xml) {
        m_context = g_main_context_new();
        // Has to precede the registration, because GIO delivers an object's calls to the context
        // that was the thread's default when it was registered.
        g_main_context_push_thread_default(m_context);
        m_loop = g_main_loop_new(m_context, FALSE);
        GDBusConnection* c = connect_bus(address);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(("<node>" + xml + "</node>").c_str(), nullptr);
        guint registration = 0;
        bool owned = false;
        if (c && node) {
            static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
            registration = g_dbus_connection_register_object(c, path.c_str(), node->interfaces[0], &vtable,
                                                             this, nullptr, nullptr);
            // The name is requested after the object is registered, so a client that sees the name
            // finds the object too. Flag 4 means not to queue: if another connection has the name,
            // the result is not 1 and the start fails at once.
            GVariant* r = g_dbus_connection_call_sync(
                c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", name.c_str(), 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
                nullptr, nullptr);
            if (r) {
                guint32 result = 0;
                g_variant_get(r, "(u)", &result);
                owned = result == 1;
                g_variant_unref(r);
            }
        }
        {
            std::lock_guard lock(m_mutex);
            m_state = registration && owned ? State::Serving : State::Failed;
        }
        m_ready.notify_all();
        // A failed start skips the loop and goes through the same cleanup, where each step checks
        // what was actually made.
        if (registration && owned)
            g_main_loop_run(m_loop);
        if (registration)
            g_dbus_connection_unregister_object(c, registration);
        if (node)
            g_dbus_node_info_unref(node);
        if (c) {
            g_dbus_connection_close_sync(c, nullptr, nullptr);
            g_object_unref(c);
        }
        // Runs what closing the connection left pending on this context, without blocking, before
        // the context is released.
        while (g_main_context_iteration(m_context, FALSE)) {
        }
        g_main_context_pop_thread_default(m_context);
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }

    Handler m_handler;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    State m_state = State::Starting;
    // Both are set by the service thread before it changes m_state under the mutex, so the
    // destructor can read them without locking.
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
};

} // namespace orvi::testing
