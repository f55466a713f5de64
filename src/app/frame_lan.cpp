/*
 * Turns the LAN events gathered since the last frame into history items or notices, then fits the
 * island to the waiting offers. app.offer_open remembers whether offers were already waiting, so
 * the island reacts to changes only.
 */
#include "app/frame_lan.h"

#include "app/app.h"
#include "app/clip_steps.h"
#include "app/notice.h"
#include "app/tab.h"
#include "base/text.h"

#include <fmt/format.h>

#include <utility>
#include <vector>

namespace orvi {

void take_lan_reports(App &app, double t) {
    std::vector<LanEvent> events;
    bool no_offers = true;
    {
        // Held just long enough to empty the event list and look at the offers; the notices are
        // made after it is released.
        auto lan = app.lan.lock();
        events = std::exchange(lan->events, {});
        no_offers = lan->offers.empty();
    }
    for (const auto &event : events) {
        switch (event.kind) {
        case LanEventKind::TextReceived:
            add_received_text(app, event.peer, event.detail, t);
            break;
        case LanEventKind::FilesReceived:
            show_notice(app, t, fmt::format("Đã nhận {}", ellipsize(event.detail, 18)), event.peer);
            break;
        case LanEventKind::Delivered:
            show_notice(app, t, fmt::format("Đã gửi {}", ellipsize(event.detail, 18)), event.peer);
            break;
        case LanEventKind::Failure:
            show_notice(app, t, fmt::format("Lỗi với {}", ellipsize(event.peer, 16)),
                        ellipsize(event.detail, 24));
            break;
        }
    }
    // Runs once as offers appear, so a user who then changes tab or unpins is not overruled.
    if (!no_offers && !app.offer_open) {
        app.offer_open = true;
        app.dot = false;
        app.expanded = true;
        app.pinned = true;
        app.tab = tab_send;
    } else if (no_offers && app.offer_open) {
        // Only the pin goes; hover_step closes the island later.
        app.offer_open = false;
        app.pinned = false;
    }
}

} // namespace orvi
