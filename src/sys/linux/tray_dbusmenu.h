#pragma once
// The tray menu as com.canonical.dbusmenu items: the panel that shows the tray icon draws the
// menu itself from these and reports clicks back as events.

#include "sys/tray_menu.h"

#include <glib.h>

#include <optional>
#include <span>

namespace orvi::sys::linux_desktop {

inline constexpr int dbusmenu_root_id = 0;
// dbusmenu needs an id for every entry; the separator's is the one after the last item's.
inline constexpr int dbusmenu_separator_id = 4;

int dbusmenu_id(const TrayEntry& entry);
// The entry carrying a dbusmenu id; none for the root and unknown ids.
std::optional<TrayEntry> dbusmenu_entry(int id);

// The properties (a{sv}) of an item, limited to `names` unless that is empty. A floating GVariant.
GVariant* dbusmenu_properties(int id, bool autostart, const gchar* const* names);

// The layout (ia{sv}av) of `parent` down to `depth` levels (-1: all); null for an unknown id.
GVariant* dbusmenu_layout(int parent, int depth, bool autostart, const gchar* const* names);

} // namespace orvi::sys::linux_desktop
