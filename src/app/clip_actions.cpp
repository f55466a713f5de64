/*
 * Carries out what the user clicked in the clipboard list. Clicks hold item ids rather than
 * positions, so each one is looked up afresh in app.clips and does nothing if the item has gone.
 * Changes that touch a pinned item end in sync_pins, which rebuilds the saved pins from the list
 * and so has to run after the change.
 */
#include "app/clip_actions.h"

#include "app/app.h"
#include "app/clip_history.h"
#include "app/clip_text.h"
#include "app/notice.h"
#include "base/fs_path.h"
#include "sys/clipboard.h"

#include <algorithm>
#include <filesystem>

namespace orvi {

namespace {

std::vector<ClipEntry>::iterator find_item(App& app, std::uint64_t id) {
    return std::find_if(app.clips.begin(), app.clips.end(),
                        [&](const ClipEntry& item) { return item.id == id; });
}

} // namespace

std::vector<std::string> existing_final_paths(const std::vector<std::string>& paths) {
    std::vector<std::string> resolved;
    for (const auto& path : paths) {
        std::error_code error;
        // canonical needs the path to exist, so a missing file sets `error` and is left out.
        auto full = std::filesystem::canonical(path_from_utf8(path), error);
        if (!error)
            resolved.push_back(path_to_utf8(full));
    }
    return resolved;
}

bool copy_clip_back(const ClipEntry& item) {
    if (const auto* text = std::get_if<std::string>(&item.content))
        return sys::clipboard_write_text(*text);
    if (const auto* image = std::get_if<ClipImage>(&item.content))
        return sys::clipboard_write_image(image->width, image->height, image->rgba);
    auto paths = existing_final_paths(std::get<ClipFiles>(item.content).paths);
    // With no file left, the clipboard keeps what it holds.
    if (paths.empty())
        return false;
    return sys::clipboard_write_files(paths);
}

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
        // Read before the erase, which invalidates `item`. Removing an unpinned item leaves the
        // saved pins as they are, so nothing is saved then.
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
