#pragma once
// What the tray's clicks and menu entries do, the same on every platform.

#include "sys/platform_texts.h"

#include <functional>

namespace orvi::sys {

// The menu entries, by the identifiers the platform menus carry.
enum class TrayItem : int { None = 0, ShowHide = 1, Autostart = 2, Quit = 3 };

inline constexpr const char* tray_tooltip = "Orvi";
inline constexpr const char* tray_label_show_hide = "Ẩn / hiện đảo";
inline constexpr const char* tray_label_quit = "Thoát Orvi";

enum class TrayEntryKind { Item, Check, Separator };

struct TrayEntry {
    TrayItem item; // None for the separator
    TrayEntryKind kind;
    const char* label;
};

// The menu, top to bottom; the check entry shows whether the island starts with the session.
inline constexpr TrayEntry tray_menu_entries[] = {
    {TrayItem::ShowHide, TrayEntryKind::Item, tray_label_show_hide},
    {TrayItem::Autostart, TrayEntryKind::Check, tray_label_autostart},
    {TrayItem::None, TrayEntryKind::Separator, ""},
    {TrayItem::Quit, TrayEntryKind::Item, tray_label_quit},
};

// A left click: show or hide the island, then repaint.
void tray_activate();

// A menu entry was chosen (None: the menu was dismissed). `autostart_shown` is the state the check
// mark showed; the entry sets the opposite. Quit calls `remove_icon` before it asks the App to
// quit. Every choice ends with a repaint. Does nothing while the tray link is unset.
void tray_menu_chosen(TrayItem item, bool autostart_shown, const std::function<void()>& remove_icon);

} // namespace orvi::sys
