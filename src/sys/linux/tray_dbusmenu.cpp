/*
 * Turns the fixed tray_menu_entries table into the GVariant trees a dbusmenu panel reads, and maps
 * between entries and their numeric ids. dbusmenu_layout goes from the root to the entries and
 * takes each node's attributes from dbusmenu_properties, where the caller's name filter is
 * applied. No state is kept here: the check mark's value comes in as an argument.
 */
#include "sys/linux/tray_dbusmenu.h"

#include <cstring>

namespace orvi::sys::linux_desktop {

namespace {

bool wanted(const gchar* const* names, const char* name) {
    if (!names || !names[0])
        return true;
    for (auto* n = names; *n; ++n)
        if (std::strcmp(*n, name) == 0)
            return true;
    return false;
}

// Consumes the floating value either way: the builder takes it, or it is sunk and released so that
// a filtered property does not leak.
void add(GVariantBuilder& props, const gchar* const* names, const char* name, GVariant* value) {
    if (wanted(names, name))
        g_variant_builder_add(&props, "{sv}", name, value);
    else
        g_variant_unref(g_variant_ref_sink(value));
}

} // namespace

// Separators share one id, so a second one in the table could not be told from the first.
int dbusmenu_id(const TrayEntry& entry) {
    return entry.kind == TrayEntryKind::Separator ? dbusmenu_separator_id : static_cast<int>(entry.item);
}

std::optional<TrayEntry> dbusmenu_entry(int id) {
    for (const auto& entry : tray_menu_entries)
        if (id != dbusmenu_root_id && dbusmenu_id(entry) == id)
            return entry;
    return std::nullopt;
}

GVariant* dbusmenu_properties(int id, bool autostart, const gchar* const* names) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    if (id == dbusmenu_root_id) {
        add(props, names, "children-display", g_variant_new_string("submenu"));
        return g_variant_builder_end(&props);
    }
    auto entry = dbusmenu_entry(id);
    if (!entry)
        return g_variant_builder_end(&props);
    switch (entry->kind) {
    case TrayEntryKind::Separator:
        add(props, names, "type", g_variant_new_string("separator"));
        break;
    case TrayEntryKind::Check:
        add(props, names, "label", g_variant_new_string(entry->label));
        add(props, names, "toggle-type", g_variant_new_string("checkmark"));
        add(props, names, "toggle-state", g_variant_new_int32(autostart ? 1 : 0));
        break;
    case TrayEntryKind::Item:
        add(props, names, "label", g_variant_new_string(entry->label));
        break;
    }
    return g_variant_builder_end(&props);
}

// Only the root has children, so the recursion ends one level down. A depth of 1 lists the entries
// and passes them 0; -1 passes -2, which is also not 0 and so sets no limit.
GVariant* dbusmenu_layout(int parent, int depth, bool autostart, const gchar* const* names) {
    if (parent != dbusmenu_root_id && !dbusmenu_entry(parent))
        return nullptr;
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (parent == dbusmenu_root_id && depth != 0) {
        for (const auto& entry : tray_menu_entries) {
            GVariant* child = dbusmenu_layout(dbusmenu_id(entry), depth - 1, autostart, names);
            g_variant_builder_add(&children, "v", child);
        }
    }
    return g_variant_new("(i@a{sv}av)", parent, dbusmenu_properties(parent, autostart, names), &children);
}

} // namespace orvi::sys::linux_desktop
