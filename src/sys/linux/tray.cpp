/*
 * Puts a status icon and its menu on the session bus and answers the calls a panel makes about
 * them. start_tray_thread stores the callbacks and starts a detached thread, which keeps one Tray
 * on its stack, opens a connection and sits in a main loop inside serve until that connection
 * closes. From the loop GLib calls get_property and call_method, which pick the item or the menu
 * by interface name; menu layouts and properties come from the dbusmenu helpers. The bus callbacks
 * reach the Tray through their user-data pointer without a lock, as they are dispatched on that
 * thread's own context.
 */
#include "sys/tray.h"
#include "sys/thread_name.h"

#include "sys/autostart.h"
#include "sys/desktop_links.h"
#include "sys/linux/session_bus.h"
#include "sys/linux/tray_dbusmenu.h"
#include "sys/tray_menu.h"

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvi::sys {

namespace {

using namespace linux_desktop;

// Both objects sit on one connection. The item's Menu property returns menu_path, which is how a
// panel finds the menu from the icon.
constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_path = "/MenuBar";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* menu_interface = "com.canonical.dbusmenu";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
// Width and height in pixels, so the RGBA input must be exactly 32 * 32 * 4 = 4096 bytes.
constexpr int icon_side = 32;

// GDBus checks incoming calls against this text before the callbacks run, so the unpacking formats
// in call_menu_method can rely on the argument types declared here. A type changed here must
// change there too, and in the property getters.
constexpr const char* introspection_xml = R"xml(<node>
 <interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
 </interface>
 <interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout">
   <arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/>
   <arg name="propertyNames" type="as" direction="in"/>
   <arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/>
  </method>
  <method name="GetGroupProperties">
   <arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/>
   <arg name="properties" type="a(ia{sv})" direction="out"/>
  </method>
  <method name="GetProperty">
   <arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/>
   <arg name="value" type="v" direction="out"/>
  </method>
  <method name="Event">
   <arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/>
   <arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/>
  </method>
  <method name="EventGroup">
   <arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/>
  </method>
  <method name="AboutToShow">
   <arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/>
  </method>
  <method name="AboutToShowGroup">
   <arg name="ids" type="ai" direction="in"/>
   <arg name="updatesNeeded" type="ai" direction="out"/><arg name="idErrors" type="ai" direction="out"/>
  </method>
  <signal name="ItemsPropertiesUpdated">
   <arg name="updatedProps" type="a(ia{sv})"/><arg name="removedProps" type="a(ias)"/>
  </signal>
  <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
  <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
 </interface>
</node>)xml";

// Lives on tray_thread's stack for the whole run. Its address is the user data of the bus
// callbacks, so it must not move, or end while one of them is still registered.
struct Tray {
    // A reference that tray_thread drops at the end; null when the bus could not be opened, and
    // then serve is skipped.
    GDBusConnection* connection = nullptr;
    GMainLoop* loop = nullptr;
    std::string service; // the bus name the watcher is told about
    // Stays false when service is only the connection's unique name, so remove_icon then has no
    // name to release.
    bool owns_service = false;
    // For these two ids and the watch below, 0 means nothing to release.
    guint item_registration = 0;
    guint menu_registration = 0;
    guint watcher_watch = 0;
    std::vector<std::uint8_t> icon_argb; // big-endian ARGB32, as IconPixmap carries it
    // Sent with each GetLayout reply and raised by announce_layout, so the panel can tell whether
    // the layout it holds is current.
    guint32 revision = 1;
    // Empty before the first read and after a click on the autostart entry.
    std::optional<bool> autostart_shown; // what the check mark showed when the menu last opened
};

// IconPixmap rows are ARGB32 in network byte order: A, R, G, B for every pixel.
std::vector<std::uint8_t> to_argb(std::span<const std::uint8_t> rgba) {
    // The loop below reads four bytes at a time, so a wrong size is turned away first. The empty
    // result makes pixmaps send a list without a picture.
    if (rgba.size() != static_cast<std::size_t>(icon_side * icon_side * 4))
        return {};
    std::vector<std::uint8_t> argb(rgba.size());
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        // Alpha moves to the front and the colours keep their order: the RGBA bytes 10 20 30 FF
        // become FF 10 20 30.
        argb[i] = rgba[i + 3];
        argb[i + 1] = rgba[i];
        argb[i + 2] = rgba[i + 1];
        argb[i + 3] = rgba[i + 2];
    }
    return argb;
}

// Returns a floating list holding one picture, or none for an empty icon. The pixels are copied
// into the variant, so it does not depend on the vector afterwards.
GVariant* pixmaps(const std::vector<std::uint8_t>& argb) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
    if (!argb.empty()) {
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
        // The @ takes a finished GVariant; its floating reference passes to the tuple, so there is
        // nothing to free here.
        g_variant_builder_add(&list, "(ii@ay)", icon_side, icon_side, bytes);
    }
    return g_variant_builder_end(&list);
}

GVariant* empty_pixmaps() {
    // With no children to infer it from, the element type has to be given.
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// Returns a floating value of the type the introspection text declares for that name. Null means
// the name is unknown, which get_property turns into a D-Bus error.
GVariant* item_property(const Tray& tray, const gchar* name) {
    std::string_view n = name;
    if (n == "Category")
        return g_variant_new_string("ApplicationStatus");
    if (n == "Id")
        return g_variant_new_string("orvi");
    if (n == "Title")
        return g_variant_new_string(tray_tooltip);
    if (n == "Status")
        return g_variant_new_string("Active");
    if (n == "WindowId")
        return g_variant_new_int32(0);
    if (n == "IconPixmap")
        return pixmaps(tray.icon_argb);
    if (n == "OverlayIconPixmap" || n == "AttentionIconPixmap")
        return empty_pixmaps();
    if (n == "IconName" || n == "OverlayIconName" || n == "AttentionIconName" || n == "AttentionMovieName")
        return g_variant_new_string("");
    if (n == "ToolTip")
        return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), tray_tooltip, "");
    // False says the item is more than a menu, in line with Activate having an action of its own
    // in call_method.
    if (n == "ItemIsMenu")
        return g_variant_new_boolean(FALSE);
    if (n == "Menu")
        return g_variant_new_object_path(menu_path);
    return nullptr;
}

// Follows the same contract as item_property, but the answers are constants, so no Tray is needed.
GVariant* menu_property(const gchar* name) {
    std::string_view n = name;
    if (n == "Version")
        return g_variant_new_uint32(3);
    if (n == "TextDirection")
        return g_variant_new_string("ltr");
    if (n == "Status")
        return g_variant_new_string("normal");
    if (n == "IconThemePath")
        return g_variant_new_strv(nullptr, 0);
    return nullptr;
}

// Both objects share this callback, so the interface name selects the lookup. GDBus expects either
// a value or a set error, which is why a null value must fill in error.
GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                       const gchar* name, GError** error, gpointer data) {
    auto* tray = static_cast<Tray*>(data);
    GVariant* value =
        std::string_view(interface) == item_interface ? item_property(*tray, name) : menu_property(name);
    if (!value)
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return value;
}

// Taking the menu down: the item leaves the bus before the App hears of the quit, so the panel
// drops the icon even though the process may take a moment to end.
void remove_icon(Tray& tray) {
    // The watch goes first, so a watcher that turns up during the removal does not get the item
    // registered again.
    if (tray.watcher_watch)
        g_bus_unwatch_name(tray.watcher_watch);
    tray.watcher_watch = 0;
    if (tray.item_registration)
        g_dbus_connection_unregister_object(tray.connection, tray.item_registration);
    if (tray.menu_registration)
        g_dbus_connection_unregister_object(tray.connection, tray.menu_registration);
    // Cleared ids keep a second call, and the cleanup in tray_thread, from releasing the same
    // registrations twice.
    tray.item_registration = tray.menu_registration = 0;
    if (tray.owns_service) {
        // Waits at most 2000 ms. The reply is only freed, so a failed release does not hold up the
        // remaining steps.
        GVariant* reply = g_dbus_connection_call_sync(
            tray.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "ReleaseName", g_variant_new("(s)", tray.service.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
            nullptr, nullptr);
        if (reply)
            g_variant_unref(reply);
        tray.owns_service = false;
    }
    // Blocks until the messages still queued on the connection have been written out.
    g_dbus_connection_flush_sync(tray.connection, nullptr, nullptr);
}

// Reads the setting and remembers the answer, so a later click can act on what the user saw and
// AboutToShow can notice a change. Code that fills the menu has to read through here, or
// autostart_shown no longer matches the drawn check mark.
bool read_autostart_for_menu(Tray& tray) {
    bool now = autostart_enabled();
    tray.autostart_shown = now;
    return now;
}

// The revision rises before the signal goes out, so the number announced is the one the next
// GetLayout reports: the first call sends 2. Naming the root as parent marks the whole menu as
// changed.
void announce_layout(Tray& tray) {
    ++tray.revision;
    g_dbus_connection_emit_signal(tray.connection, nullptr, menu_path, menu_interface, "LayoutUpdated",
                                  g_variant_new("(ui)", tray.revision, dbusmenu_root_id), nullptr);
}

// One menu event; false for an unknown id.
bool menu_event(Tray& tray, int id, std::string_view event) {
    // The root is a valid target but has no entry, so it needs its own test.
    if (id != dbusmenu_root_id && !dbusmenu_entry(id))
        return false;
    // The menu going away is passed on as TrayItem::None, with an empty callback in place of the
    // icon removal.
    if (event == "closed" && id == dbusmenu_root_id) {
        tray_menu_chosen(TrayItem::None, false, {});
        return true;
    }
    // Other events, such as hovered, are accepted without effect, so the panel gets no error for
    // them.
    if (event != "clicked" || id == dbusmenu_root_id)
        return true;
    // The checks above leave only ids that have an entry, so the optional holds a value here.
    auto entry = dbusmenu_entry(id);
    if (entry->kind == TrayEntryKind::Separator)
        return true;
    // The click refers to the check mark the user saw. If the menu showed it off and the setting
    // was turned on elsewhere since, false is still passed on. The setting is read now only when
    // no shown state is remembered.
    bool shown = tray.autostart_shown ? *tray.autostart_shown : autostart_enabled();
    // The callback captures tray by reference, so it must not run after tray_thread has ended.
    tray_menu_chosen(entry->item, shown, [&] { remove_icon(tray); });
    if (entry->item == TrayItem::Autostart) {
        // The click may have changed the setting. Forgetting the shown state and announcing a new
        // layout makes the panel fetch the menu again, and that read fills autostart_shown anew.
        tray.autostart_shown.reset();
        announce_layout(tray);
    }
    return true;
}

// Each path must answer the invocation exactly once, with a value or an error, because the reply
// uses it up. That is why the error branches return at once.
void call_menu_method(Tray& tray, const gchar* method, GVariant* params, GDBusMethodInvocation* invocation) {
    std::string_view m = method;
    if (m == "GetLayout") {
        gint32 parent = 0, depth = 0;
        const gchar** names = nullptr;
        // With ^a&s the strings still belong to params and only the array holding them is ours,
        // hence the plain g_free.
        g_variant_get(params, "(ii^a&s)", &parent, &depth, &names);
        GVariant* layout = dbusmenu_layout(parent, depth, read_autostart_for_menu(tray), names);
        g_free(names);
        if (!layout) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                  "unknown menu id %d", parent);
            return;
        }
        // The @ passes the floating layout to the reply, which owns it from then on.
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(u@(ia{sv}av))", tray.revision, layout));
    } else if (m == "GetGroupProperties") {
        GVariantIter* ids = nullptr;
        const gchar** names = nullptr;
        g_variant_get(params, "(ai^a&s)", &ids, &names);
        // Read once, so the whole reply shows a single state.
        bool autostart = read_autostart_for_menu(tray);
        GVariantBuilder out;
        g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
        gint32 id = 0;
        // Ids without an entry are left out instead of failing the call; a request naming only
        // such ids gets an empty list.
        while (g_variant_iter_next(ids, "i", &id))
            if (id == dbusmenu_root_id || dbusmenu_entry(id))
                g_variant_builder_add(&out, "(i@a{sv})", id, dbusmenu_properties(id, autostart, names));
        g_variant_iter_free(ids);
        g_free(names);
        // Without an @ the array format takes the builder itself and ends it, so out needs no
        // cleanup.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
    } else if (m == "GetProperty") {
        gint32 id = 0;
        const gchar* name = nullptr;
        g_variant_get(params, "(i&s)", &id, &name);
        // A null-terminated filter of one name, so the dictionary holds at most the requested
        // property.
        const gchar* names[] = {name, nullptr};
        // The dictionary arrives floating and is sunk so that it can be searched and then freed.
        // An unknown id yields an empty one, and so ends in the same error as an unknown name.
        GVariant* props = g_variant_ref_sink(dbusmenu_properties(id, read_autostart_for_menu(tray), names));
        // The result is a reference of its own and stays valid after props is released.
        GVariant* value = g_variant_lookup_value(props, name, nullptr);
        g_variant_unref(props);
        if (!value) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                  "no property %s on %d", name, id);
            return;
        }
        // Since value is not floating, the reply adds its own reference and ours must still be
        // dropped.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        g_variant_unref(value);
    } else if (m == "Event") {
        gint32 id = 0;
        const gchar* event = nullptr;
        // The null pointers skip the event's data and timestamp, which menu_event does not take.
        g_variant_get(params, "(i&svu)", &id, &event, nullptr, nullptr);
        if (!menu_event(tray, id, event)) {
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                  "unknown menu id %d", id);
            return;
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (m == "EventGroup") {
        GVariantIter* events = nullptr;
        g_variant_get(params, "(a(isvu))", &events);
        GVariantBuilder errors;
        g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
        gint32 id = 0;
        const gchar* event = nullptr;
        GVariant* data = nullptr;
        guint32 timestamp = 0;
        // Events are handled one by one: an unknown id lands in idErrors while the others still
        // take effect.
        while (g_variant_iter_next(events, "(i&svu)", &id, &event, &data, &timestamp)) {
            if (!menu_event(tray, id, event))
                g_variant_builder_add(&errors, "i", id);
            // Each round hands out a new reference for data, whereas event only points into the
            // message and must not be freed.
            g_variant_unref(data);
        }
        g_variant_iter_free(events);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
    } else if (m == "AboutToShow") {
        gint32 id = 0;
        g_variant_get(params, "(i)", &id);
        // The check mark must show the state of this moment: when it moved since the host last
        // read the layout, the host is told to read it again.
        std::optional<bool> before = tray.autostart_shown;
        bool now = read_autostart_for_menu(tray);
        // With no earlier read there is nothing to be stale, so the answer is false. A remembered
        // false and a setting that is now true give true.
        bool stale = before && *before != now;
        if (stale)
            announce_layout(tray);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", stale));
    } else if (m == "AboutToShowGroup") {
        // Has to be copied first, because read_autostart_for_menu overwrites it.
        std::optional<bool> before = tray.autostart_shown;
        bool now = read_autostart_for_menu(tray);
        GVariantBuilder updates, errors;
        g_variant_builder_init(&updates, G_VARIANT_TYPE("ai"));
        g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
        if (before && *before != now) {
            // The check mark is drawn among the root's children, so a change is reported for the
            // root, whichever ids were asked about.
            g_variant_builder_add(&updates, "i", dbusmenu_root_id);
            announce_layout(tray);
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", &updates, &errors));
    } else {
        // GDBus already turns away names missing from the introspection text; this answers a
        // method that is declared there but has no branch here.
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                              "no method %s", method);
    }
}

// Menu calls are passed on together with the duty to reply. The item's methods have no out
// arguments, so they share one empty reply, sent for the ignored ones too so that the caller does
// not wait for its timeout.
void call_method(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* method,
                 GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
    auto* tray = static_cast<Tray*>(data);
    if (std::string_view(interface) == menu_interface) {
        call_menu_method(*tray, method, params, invocation);
        return;
    }
    // A left click shows or hides the island; the panel draws the menu itself from the dbusmenu
    // object, so ContextMenu, the middle click and scrolling have nothing to do.
    if (std::string_view(method) == "Activate")
        tray_activate();
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

// There is no setter because the introspection text declares the properties read-only.
const GDBusInterfaceVTable vtable = {call_method, get_property, nullptr, {}};

// Runs when a watcher is found and again when a new owner takes the name, so the icon returns
// after a panel restart. The call goes to that owner's unique name, and its outcome is not waited
// for.
void watcher_appeared(GDBusConnection* connection, const gchar*, const gchar* owner, gpointer data) {
    auto* tray = static_cast<Tray*>(data);
    g_dbus_connection_call(connection, owner, "/StatusNotifierWatcher", watcher_name,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", tray->service.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

// Ends g_main_loop_run in serve, which lets tray_thread go on to its cleanup.
void connection_closed(GDBusConnection*, gboolean, GError*, gpointer data) {
    g_main_loop_quit(static_cast<Tray*>(data)->loop);
}

// A well-known name of the form watchers expect, unique per process and item.
bool own_service_name(Tray& tray) {
    // Atomic because each start_tray_thread call gets a thread of its own. In process 1234 the
    // first item is org.kde.StatusNotifierItem-1234-1 and the second ends in -2.
    static std::atomic<int> instance{0};
    tray.service =
        "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++instance);
    // Waits up to 5000 ms. Without queueing the name is granted at once or not at all, so it
    // cannot become ours later unnoticed.
    GVariant* reply = g_dbus_connection_call_sync(
        tray.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", tray.service.c_str(), 4u /* DO_NOT_QUEUE */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!reply)
        return false;
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    return result == 1; // primary owner
}

// Both objects are registered before the name is requested and the watcher is looked for, so they
// can answer by the time a panel hears of them. If the XML or a registration fails it returns
// early and leaves the cleanup to tray_thread; otherwise it blocks until the connection closes.
void serve(Tray& tray) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection_xml, nullptr);
    if (!node)
        return;
    tray.item_registration = g_dbus_connection_register_object(
        tray.connection, item_path, g_dbus_node_info_lookup_interface(node, item_interface), &vtable, &tray,
        nullptr, nullptr);
    tray.menu_registration = g_dbus_connection_register_object(
        tray.connection, menu_path, g_dbus_node_info_lookup_interface(node, menu_interface), &vtable, &tray,
        nullptr, nullptr);
    // The registrations hold their own references to the interface descriptions, so the node can
    // go.
    g_dbus_node_info_unref(node);
    if (!tray.item_registration || !tray.menu_registration)
        return;
    tray.owns_service = own_service_name(tray);
    // The unique name, of the form :1.42, reaches the same connection and serves as the address
    // when the well-known one is not granted.
    if (!tray.owns_service)
        tray.service = g_dbus_connection_get_unique_name(tray.connection);
    // No watcher yet means no panel to show the icon; one that starts later gets it then.
    tray.watcher_watch =
        g_bus_watch_name_on_connection(tray.connection, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       watcher_appeared, nullptr, &tray, nullptr);
    g_signal_connect(tray.connection, "closed", G_CALLBACK(connection_closed), &tray);
    g_main_loop_run(tray.loop);
}

// Runs on its own main context so that the other GLib users of the process never dispatch our
// D-Bus calls and we never dispatch theirs.
void tray_thread(std::vector<std::uint8_t> icon_argb) {
    name_this_thread("orvi-tray");
    GMainContext* context = g_main_context_new();
    // Must come before the connection is used: GDBus delivers callbacks to the context that was
    // the thread default when they were registered.
    g_main_context_push_thread_default(context);
    Tray tray;
    tray.icon_argb = std::move(icon_argb);
    tray.loop = g_main_loop_new(context, FALSE);
    tray.connection = linux_desktop::open_private_session_bus();
    if (tray.connection) {
        serve(tray);
        // The ids are still set here when the connection closed by itself or serve gave up early;
        // after remove_icon they are 0.
        if (tray.watcher_watch)
            g_bus_unwatch_name(tray.watcher_watch);
        if (tray.item_registration)
            g_dbus_connection_unregister_object(tray.connection, tray.item_registration);
        if (tray.menu_registration)
            g_dbus_connection_unregister_object(tray.connection, tray.menu_registration);
        // The handler carries the address of the local tray, and the connection may outlive this
        // function through other references.
        g_signal_handlers_disconnect_by_data(tray.connection, &tray);
        g_object_unref(tray.connection);
    }
    // Let the unwatch and unregistration callbacks that were queued run before the context goes.
    while (g_main_context_iteration(context, FALSE)) {
    }
    // Loop and context are released only after the drain above, which still dispatches on that
    // context.
    g_main_loop_unref(tray.loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

} // namespace

// The link is stored before the thread starts, so it is in place when the first bus call comes in.
// The icon is converted on the caller's thread, so the span only has to stay valid until this
// returns. Nothing joins the detached thread.
void start_tray_thread(Sender<bool> commands, std::function<void()> repaint,
                       std::span<const std::uint8_t> icon_rgba) {
    set_tray_link(TrayLink{std::move(commands), std::move(repaint)});
    std::thread(tray_thread, to_argb(icon_rgba)).detach();
}

} // namespace orvi::sys
