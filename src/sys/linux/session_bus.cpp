/*
 * Looks up the session bus address and connects to it directly; failure at either step gives null,
 * without details.
 */
#include "sys/linux/session_bus.h"

namespace orvi::sys::linux_desktop {

GDBusConnection* open_private_session_bus() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address)
        return nullptr;
    // The message-bus flag makes GLib send the opening Hello call, without which the bus would not
    // accept other calls.
    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection* connection =
        g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, nullptr);
    g_free(address);
    if (connection)
        g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

} // namespace orvi::sys::linux_desktop
