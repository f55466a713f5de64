#include "sys/tray.h"

#include "sys/autostart.h"

#include "support/process.h"
#include "support/scoped_env.h"
#include "support/session.h"
#include "support/temp_dir.h"
#include "sys/dbus_stand_in.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <vector>

namespace orvi::sys {
namespace {

using namespace orvi::testing;
using namespace std::chrono_literals;

// The tray link is set once per process, so every test of this program shares one channel.
struct TrayHarness {
    Channel<bool> channel = make_channel<bool>();
    std::atomic<int> repaints{0};

    static TrayHarness& get() {
        static TrayHarness harness;
        return harness;
    }
    // Throws away messages an earlier test left unread; otherwise the next test could take an old
    // one for the answer to its own click.
    void drain() {
        while (channel.receiver.try_recv()) {
        }
    }
    // Gives nullopt when no message comes within the timeout, so a test can also assert silence by
    // expecting nullopt.
    std::optional<bool> next(std::chrono::milliseconds timeout) {
        auto got = channel.receiver.recv_for(timeout);
        return got ? got.value : std::nullopt;
    }
};

// A 32 x 32 RGBA pattern in which the four bytes of a pixel differ from each other, so swapped
// channels cannot go unnoticed. Pixel 0 is 0, 7, 14, 21 and pixel 1 is 29, 36, 43, 50; the cast
// keeps the low eight bits, so byte 36 (252 + 9 = 261) becomes 5.
std::vector<std::uint8_t> test_icon() {
    std::vector<std::uint8_t> rgba(32 * 32 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>(i * 7 + i / 4);
    return rgba;
}

constexpr const char* watcher_xml = R"(<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
</interface>)";

// The panel's side of the tray: a StatusNotifierWatcher that writes down who registered.
class Watcher {
public:
    explicit Watcher(const std::string& address)
        : m_service(address, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", watcher_xml,
                    [this](const std::string& method, GVariant* params) -> GVariant* {
                        if (method == "RegisterStatusNotifierItem") {
                            const gchar* item = nullptr;
                            // "&s" only borrows the text from params; emplace_back makes the copy
                            // that outlives the call.
                            g_variant_get(params, "(&s)", &item);
                            std::lock_guard lock(m_mutex);
                            m_items.emplace_back(item);
                        }
                        // Neither declared method has an out argument, so there is no value to
                        // hand back.
                        return nullptr;
                    }) {}

    // Polls until an item has registered and returns a copy of the earliest one, or nullopt once
    // the timeout has passed.
    std::optional<std::string> first_item(std::chrono::milliseconds timeout) {
        std::optional<std::string> item;
        wait_until(
            [&] {
                // Taken anew for each check and released in between, so the handler can add an
                // item while this waits.
                std::lock_guard lock(m_mutex);
                if (!m_items.empty())
                    item = m_items.front();
                return item.has_value();
            },
            timeout);
        return item;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_items;
    // Declared last: the mutex and the list exist before the handler can run, and they go only
    // after the service has gone.
    DbusStandIn m_service;
};

class Tray : public ::testing::Test {
protected:
    void SetUp() override {
        m_env.set("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
        // HOME and XDG_CONFIG_HOME lead into the temporary folder, so switching autostart on
        // writes there and not into the account of whoever runs the tests.
        m_env.set("HOME", (m_dir / "home").native());
        m_env.set("XDG_CONFIG_HOME", (m_dir / "config").native());
        m_connection = connect_bus(m_bus.address());
        ASSERT_NE(m_connection, nullptr);
        harness().drain();
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed, and then the connection may be null. Closing
        // happens here, while the bus, a member, is still alive.
        if (m_connection) {
            g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
            g_object_unref(m_connection);
        }
    }

    static TrayHarness& harness() { return TrayHarness::get(); }

    void start_tray() {
        auto icon = test_icon();
        start_tray_thread(
            harness().channel.sender, [] { ++harness().repaints; }, icon);
    }

    // The tray's bus name, as a panel learns it from the watcher.
    std::string start_and_register() {
        // The watcher is a member and so was built before the test body: it is already there when
        // the tray starts.
        start_tray();
        auto item = m_watcher.first_item(5s);
        EXPECT_TRUE(item.has_value()) << "the tray never registered with the watcher";
        return item.value_or("");
    }

    // A call as a panel makes it, through the gdbus client.
    RunResult gdbus_call(const std::string& service, const std::string& path, const std::string& method,
                         std::vector<std::string> args) {
        std::vector<std::string> argv = {"gdbus", "call",          "--address", m_bus.address(), "--dest",
                                         service, "--object-path", path,        "--method",      method};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv, {}, 10s);
    }
    // The arguments of a dbusmenu Event in GVariant text: entry id, event name, a variant of data
    // (here the number 0) and a timestamp.
    RunResult menu_event(const std::string& service, int id, const std::string& event) {
        return gdbus_call(service, "/MenuBar", "com.canonical.dbusmenu.Event",
                          {std::to_string(id), event, "<0>", "0"});
    }

    // A call through GDBus for the replies the test reads field by field; null on an error.
    GVariant* call(const std::string& service, const char* path, const char* interface, const char* method,
                   GVariant* params) {
        // Waits at most 5 s. The call takes over the floating params, and the caller must unref
        // the reply.
        return g_dbus_connection_call_sync(m_connection, service.c_str(), path, interface, method, params,
                                           nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    }
    GVariant* item_property(const std::string& service, const char* name) {
        GVariant* reply = call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
        if (!reply)
            return nullptr;
        GVariant* value = nullptr;
        // "(v)" unwraps the variant into a reference of its own, so the value stays valid after
        // the reply is released. The caller unrefs it.
        g_variant_get(reply, "(v)", &value);
        g_variant_unref(reply);
        return value;
    }
    // A failed call also reads as false, so a test that expects false should first have seen true
    // for the same name.
    bool has_owner(const std::string& name) {
        GVariant* reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", g_variant_new("(s)", name.c_str()));
        gboolean owned = FALSE;
        if (reply) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        return owned;
    }

    struct MenuEntry {
        int id;
        std::map<std::string, std::string> props; // values printed as GVariant text
    };
    std::vector<MenuEntry> layout(const std::string& service) {
        // Parent 0 is the root, depth -1 asks for all levels, and an empty list of names asks for
        // all properties. The reply is (u(ia{sv}av)): a revision, then the root, whose third field
        // holds the entries.
        GVariant* reply = call(service, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                               g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
        std::vector<MenuEntry> entries;
        if (!reply)
            return entries;
        GVariant* root = g_variant_get_child_value(reply, 1);
        GVariant* children = g_variant_get_child_value(root, 2);
        for (gsize i = 0; i < g_variant_n_children(children); ++i) {
            GVariant* boxed = g_variant_get_child_value(children, i);
            // Each element of an "av" is a variant around the real value, so it has to be
            // unwrapped before its fields can be read.
            GVariant* child = g_variant_get_variant(boxed);
            MenuEntry entry;
            GVariant* props = nullptr;
            // The null skips the entry's own children: only the top level of the menu is
            // collected.
            g_variant_get(child, "(i@a{sv}av)", &entry.id, &props, nullptr);
            GVariantIter iter;
            g_variant_iter_init(&iter, props);
            const gchar* key = nullptr;
            GVariant* value = nullptr;
            // The key is borrowed from props, but each value comes with a new reference that the
            // loop must release itself.
            while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
                // Printing a string would add quotes ('checkmark'), so strings are taken as they
                // are; a number such as toggle-state prints as plain 0 or 1. Both branches
                // allocate, so one g_free serves both.
                gchar* text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)
                                  ? g_strdup(g_variant_get_string(value, nullptr))
                                  : g_variant_print(value, FALSE);
                entry.props[key] = text;
                g_free(text);
                g_variant_unref(value);
            }
            g_variant_unref(props);
            entries.push_back(entry);
            g_variant_unref(child);
            g_variant_unref(boxed);
        }
        g_variant_unref(children);
        g_variant_unref(root);
        g_variant_unref(reply);
        return entries;
    }
    // Asks for the layout afresh on each call, so it shows the present state. "missing" keeps an
    // absent check mark apart from one that is off.
    std::string toggle_state(const std::string& service) {
        for (auto& e : layout(service))
            if (e.props.count("toggle-state"))
                return e.props["toggle-state"];
        return "missing";
    }

    // The order matters: the watcher needs the bus address when it is built, and in destruction it
    // goes first and the bus last.
    DbusSession m_bus;
    TempDir m_dir;
    ScopedEnv m_env;
    GDBusConnection* m_connection = nullptr;
    Watcher m_watcher{m_bus.address()};
};

TEST_F(Tray, RegistersAnItemWithIconTooltipAndMenu) {
    std::string service = start_and_register();
    ASSERT_FALSE(service.empty());
    EXPECT_TRUE(service.starts_with("org.kde.StatusNotifierItem-")) << service;

    GVariant* pixmaps = item_property(service, "IconPixmap");
    ASSERT_NE(pixmaps, nullptr);
    ASSERT_EQ(g_variant_n_children(pixmaps), 1u);
    gint32 w = 0, h = 0;
    GVariant* bytes = nullptr;
    g_variant_get_child(pixmaps, 0, "(ii@ay)", &w, &h, &bytes);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    gsize size = 0;
    // Points into bytes without copying, so bytes is released only after the comparison.
    auto* argb = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes, &size, 1));
    auto rgba = test_icon();
    ASSERT_EQ(size, rgba.size());
    // The item protocol wants ARGB while the icon is given as RGBA: pixel 0, given as 0, 7, 14,
    // 21, must arrive as 21, 0, 7, 14.
    for (std::size_t px = 0; px < rgba.size(); px += 4) {
        ASSERT_EQ(argb[px], rgba[px + 3]) << "alpha of pixel " << px / 4;
        ASSERT_EQ(argb[px + 1], rgba[px]) << "red of pixel " << px / 4;
        ASSERT_EQ(argb[px + 2], rgba[px + 1]) << "green of pixel " << px / 4;
        ASSERT_EQ(argb[px + 3], rgba[px + 2]) << "blue of pixel " << px / 4;
    }
    g_variant_unref(bytes);
    g_variant_unref(pixmaps);

    GVariant* tooltip = item_property(service, "ToolTip");
    ASSERT_NE(tooltip, nullptr);
    const gchar* title = nullptr;
    // The fields are icon name, pixmaps, title and text; nulls skip all but the title, which is
    // borrowed and must be compared before the unref.
    g_variant_get(tooltip, "(&sa(iiay)&s&s)", nullptr, nullptr, &title, nullptr);
    EXPECT_STREQ(title, "Orvi");
    g_variant_unref(tooltip);

    GVariant* menu = item_property(service, "Menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(g_variant_get_string(menu, nullptr), "/MenuBar");
    g_variant_unref(menu);

    auto entries = layout(service);
    // Fatal, because the indexes below need four entries. They are positions, not ids: the entry
    // at position 0 is clicked as id 1 elsewhere.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].props["label"], "Ẩn / hiện đảo");
    EXPECT_EQ(entries[1].props["label"], "Khởi động khi đăng nhập") << "no Windows on this desktop";
    EXPECT_EQ(entries[1].props["toggle-type"], "checkmark");
    EXPECT_EQ(entries[1].props["toggle-state"], "0");
    EXPECT_EQ(entries[2].props["type"], "separator");
    EXPECT_EQ(entries[3].props["label"], "Thoát Orvi");
}

TEST_F(Tray, LeftClickAndShowHideEntrySendShowOrHide) {
    std::string service = start_and_register();
    // The count runs on across tests, so only growth from this value says anything.
    int repaints = harness().repaints;
    auto r = gdbus_call(service, "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", {"10", "20"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(harness().next(3s), std::optional<bool>(false));
    EXPECT_TRUE(wait_until([&] { return harness().repaints > repaints; }, 2s));

    repaints = harness().repaints;
    r = menu_event(service, 1, "clicked");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(harness().next(3s), std::optional<bool>(false));
    EXPECT_TRUE(wait_until([&] { return harness().repaints > repaints; }, 2s));
    // One message for each action: a second one would show up here.
    EXPECT_EQ(harness().next(200ms), std::nullopt);
}

TEST_F(Tray, AutostartEntryTogglesAndTheCheckFollowsTheFile) {
    std::string service = start_and_register();
    auto entry = m_dir / "config" / "autostart" / "orvi.desktop";
    EXPECT_EQ(toggle_state(service), "0");

    int repaints = harness().repaints;
    ASSERT_EQ(menu_event(service, 2, "clicked").exit_code, 0);
    // Checked without waiting, so the tray must have written the file before it answers the event.
    EXPECT_TRUE(std::filesystem::exists(entry));
    EXPECT_TRUE(autostart_enabled());
    EXPECT_TRUE(wait_until([&] { return harness().repaints > repaints; }, 2s));
    EXPECT_EQ(toggle_state(service), "1");

    ASSERT_EQ(menu_event(service, 2, "clicked").exit_code, 0);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(toggle_state(service), "0");
    // The entry never speaks to the island.
    EXPECT_EQ(harness().next(200ms), std::nullopt);

    // Changed elsewhere (the settings row) while the menu was closed: opening it says so.
    set_autostart(true);
    // AboutToShow is what a panel calls before opening a menu; true tells it that its copy of the
    // layout is out of date.
    GVariant* reply =
        call(service, "/MenuBar", "com.canonical.dbusmenu", "AboutToShow", g_variant_new("(i)", 0));
    ASSERT_NE(reply, nullptr);
    gboolean need_update = FALSE;
    g_variant_get(reply, "(b)", &need_update);
    g_variant_unref(reply);
    EXPECT_TRUE(need_update);
    EXPECT_EQ(toggle_state(service), "1");
}

TEST_F(Tray, DismissedMenuOnlyRepaints) {
    std::string service = start_and_register();
    int repaints = harness().repaints;
    ASSERT_EQ(menu_event(service, 0, "closed").exit_code, 0);
    EXPECT_TRUE(wait_until([&] { return harness().repaints > repaints; }, 2s));
    EXPECT_EQ(harness().next(200ms), std::nullopt);
    // An unknown entry is refused, not taken for one of ours.
    EXPECT_NE(menu_event(service, 77, "clicked").exit_code, 0);
    EXPECT_EQ(harness().next(200ms), std::nullopt);
}

TEST_F(Tray, QuitRemovesTheItemBeforeTellingTheIsland) {
    std::string service = start_and_register();
    ASSERT_TRUE(has_owner(service));
    ASSERT_EQ(menu_event(service, 3, "clicked").exit_code, 0);
    // Receiving this message is the only wait; the two checks after it run at once, so they hold
    // only if the name was given up before the send.
    EXPECT_EQ(harness().next(3s), std::optional<bool>(true));
    // By the time the island hears of the quit, the panel has already seen the item go.
    EXPECT_FALSE(has_owner(service));
    EXPECT_EQ(item_property(service, "IconPixmap"), nullptr);
}

class TrayWithoutWatcher : public ::testing::Test {
protected:
    void SetUp() override { m_env.set("DBUS_SESSION_BUS_ADDRESS", m_bus.address()); }
    DbusSession m_bus;
    ScopedEnv m_env;
};

TEST_F(TrayWithoutWatcher, RegistersOnceAWatcherAppears) {
    auto icon = test_icon();
    start_tray_thread(
        TrayHarness::get().channel.sender, [] { ++TrayHarness::get().repaints; }, icon);
    // Time for the tray to look for a watcher and find none, so that the registration below comes
    // from noticing the late one.
    std::this_thread::sleep_for(300ms);
    Watcher late(m_bus.address());
    auto item = late.first_item(5s);
    ASSERT_TRUE(item.has_value());
    EXPECT_TRUE(item->starts_with("org.kde.StatusNotifierItem-")) << *item;
}

TEST(TrayWithoutBus, StaysSilent) {
    TempDir dir;
    ScopedEnv env;
    // A socket path in a fresh folder where nothing listens, so connecting to the bus fails.
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "none").native());
    auto icon = test_icon();
    start_tray_thread(
        TrayHarness::get().channel.sender, [] { ++TrayHarness::get().repaints; }, icon);
    EXPECT_EQ(TrayHarness::get().next(500ms), std::nullopt);
}

} // namespace
} // namespace orvi::sys
