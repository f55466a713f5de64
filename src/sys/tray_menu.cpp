/*
 * Turns a tray click or menu choice into a flag on the tray link's channel, false to show or hide
 * and true to quit, or into a change of the autostart setting, and then asks for a repaint.
 */
#include "sys/tray_menu.h"

#include "sys/autostart.h"
#include "sys/desktop_links.h"

namespace orvi::sys {

namespace {

// A failed send means the App is gone; there is nobody left to tell.
void send_command(const TrayLink& link, bool quit) {
    (void)link.commands.send(quit);
}

void repaint(const TrayLink& link) {
    if (link.repaint)
        link.repaint();
}

} // namespace

void tray_activate() {
    const TrayLink* link = tray_link();
    if (!link)
        return;
    send_command(*link, false);
    repaint(*link);
}

void tray_menu_chosen(TrayItem item, bool autostart_shown, const std::function<void()>& remove_icon) {
    const TrayLink* link = tray_link();
    if (!link)
        return;
    switch (item) {
    case TrayItem::ShowHide:
        send_command(*link, false);
        break;
    case TrayItem::Autostart:
        set_autostart(!autostart_shown);
        break;
    case TrayItem::Quit:
        // The icon goes before the send, because the App can act on the quit from that moment on.
        // An empty function is skipped.
        if (remove_icon)
            remove_icon();
        send_command(*link, true);
        break;
    case TrayItem::None:
        break;
    }
    repaint(*link);
}

} // namespace orvi::sys
