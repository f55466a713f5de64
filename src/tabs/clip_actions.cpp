#include "tabs/clip_actions.h"

#include "app/app.h"
#include "app/clip_steps.h"
#include "app/notice.h"
#include "clipboard/clip_text.h"

#include <algorithm>

namespace orvi {

namespace {

std::vector<ClipEntry>::iterator find_item(App& app, std::uint64_t id) {
    return std::find_if(app.clips.begin(), app.clips.end(),
                        [&](const ClipEntry& item) { return item.id == id; });
}

} // namespace

void apply_clip_clicks(App& app, const ClipRowClicks& clicks, double t) {
    apply_clip_clicks(app, clicks, t, copy_clip_back);
}

void apply_clip_clicks(App& app, const ClipRowClicks& clicks, double t, ClipWriter write) {
    if (clicks.pin) {
        auto item = find_item(app, *clicks.pin);
        if (item == app.clips.end())
            return;
        item->pinned = !item->pinned;
        sync_pins(app);
        return;
    }
    if (clicks.remove) {
        auto item = find_item(app, *clicks.remove);
        if (item == app.clips.end())
            return;
        bool was_pinned = item->pinned;
        app.clips.erase(item); // its thumbnail goes at the next trim
        if (was_pinned)
            sync_pins(app);
        return;
    }
    if (clicks.copy && app.clipboard) {
        auto item = find_item(app, *clicks.copy);
        if (item == app.clips.end())
            return;
        if (write(*item))
            show_notice(app, t, "Đã chép lại", std::string(clip_kind_label(item->content)));
    }
}

} // namespace orvi
