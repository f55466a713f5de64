/*
 * Runs one frame of the island: island_update calls the steps in a fixed order, each reading and
 * changing the App's fields. Messages from the tray, clipboard, LAN and share jobs come first,
 * then hover, dropped files and idleness decide whether the island is open, closed or a dot.
 * Window changes are mostly left as commands in the frame. Since drawing happens on request, steps
 * that wait for a moment in time ask for a repaint just after it.
 */
#include "app/island_update.h"

#include "app/app.h"
#include "app/clip_steps.h"
#include "app/frame_lan.h"
#include "app/notice.h"
#include "app/pill.h"
#include "app/water_day.h"
#include "base/fs_path.h"
#include "base/input_text.h"
#include "base/text.h"
#include "data/data_file.h"
#include "data/share_token.h"
#include "docs/file_kind.h"
#include "sys/clipboard.h"
#include "sys/environment.h"
#include "sys/local_time.h"
#include "sys/window.h"

#include <fmt/format.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

namespace orvi {

namespace {

// Step 2: the first frame that has the native window places and styles it, exactly once.
void place_window(App& app, const ui::Frame& frame) {
    // A set app.hwnd marks the placement as done, so later frames return here.
    if (app.hwnd || !frame.native)
        return;
    app.hwnd = frame.native;
    float p = frame.pixels_per_point;
    // Points become pixels: at 1.5 pixels per point, 660 × 440 gives 990 × 660, and on a 1920
    // pixel wide monitor the left edge lands 465 pixels in.
    std::int32_t w = to_i32(island_width * static_cast<double>(p));
    std::int32_t h = to_i32(island_height * static_cast<double>(p));
    sys::window_add_tool_style(*app.hwnd);
    std::int32_t x = frame.monitor.x + (frame.monitor.width - w) / 2;
    sys::window_place(*app.hwnd, x, frame.monitor.y, w, h);
    if (!sys::env_text("ORVI_ALLOW_CAPTURE"))
        sys::window_exclude_from_capture(*app.hwnd);
}


void reassert_topmost(App& app, double t) {
    // The time is noted even when there is no window yet, so the attempts stay more than five
    // seconds apart.
    if (t - app.last_topmost <= 5.0)
        return;
    app.last_topmost = t;
    if (app.hwnd)
        sys::window_reassert_topmost(*app.hwnd);
}

void take_tray_commands(App& app, ui::Frame& frame, double t) {
    while (auto message = app.tray_rx.try_recv()) {
        // True asks to quit, false toggles visibility; two toggles waiting in the same frame
        // cancel out.
        if (*message.value) {
            save_data(app.data);
            frame.commands.close = true;
        } else {
            app.hidden = !app.hidden;
            app.dot = false;
            app.last_activity = t;
        }
    }
}

// Step 9: what the cloud-share jobs reported. Each finished result is announced once; a passed
// server check saves the edited server; a running job is looked at again every 200 ms.
void take_share_reports(App& app, ui::Frame& frame, double t) {
    bool connected = false;
    ShareStatus announced = ShareIdle{};
    std::string server_info;
    {
        // The flags are cleared under the same lock that reads them, so each report is handled
        // once. Saving and notices wait until the lock is released and do not hold up the share
        // jobs.
        auto share = app.share.lock();
        connected = std::exchange(share->connected, false);
        // Without a new report, announced stays ShareIdle and matches none of the branches below.
        if (std::exchange(share->notify, false))
            announced = share->status;
        server_info = share->server_info;
    }
    if (connected) {
        app.data.settings.share_url = trim_white_space(app.share_url_input);
        app.data.settings.share_token = trim_white_space(app.share_token_input);
        // A code that cannot be protected is never written in plain: the user hears at once
        // that it was not saved, and why, and it serves this run from memory.
        auto protected_code = protect_share_token(app.data.settings);
        save_data(app.data);
        app.share_setup = false;
        if (protected_code) {
            show_notice(app, t, "Đã kết nối", server_info);
            // Replaces the end time after show_notice, which must have filled app.notice by then.
            app.notice->until = t + 3.2;
        } else {
            show_notice(app, t, "Chưa lưu được mã truy cập", protected_code.error());
            app.notice->until = t + 6;
        }
    }
    if (auto* sent = std::get_if<ShareSent>(&announced)) {
        app.send_files.clear();
        if (app.clipboard)
            (void)sys::clipboard_write_text(sent->link);
        show_notice(app, t, "Đã chép link", "Dán cho người nhận");
        app.notice->until = t + 3.2;
    } else if (auto* received = std::get_if<ShareReceived>(&announced)) {
        show_notice(app, t, "Đã nhận file", ellipsize(received->saved_name, 28));
    } else if (auto* error = std::get_if<ShareError>(&announced)) {
        show_notice(app, t, "Gửi qua Internet", ellipsize(error->message, 36));
    }
    if (share_status_is_busy(app.share))
        frame.request_repaint_after(0.2);
}

void take_double_ctrl(App& app, double t) {
    // Reading and clearing in one atomic step uses up the signal; several signals before a frame
    // count as one.
    if (!app.wake->exchange(false))
        return;
    // An open, visible island closes, straight to the dot if auto_dormant allows it; in any other
    // state it opens.
    if (!app.dot && !app.hidden && app.expanded) {
        app.expanded = false;
        app.pinned = false;
        app.dot = app.data.settings.auto_dormant;
        return;
    }
    app.dot = false;
    app.hidden = false;
    app.expanded = true;
    // The pointer may be elsewhere, so hover_step is held off: opened at t = 10, the island starts
    // its leave delay at 14 and closes around 14.4.
    app.keep_open_until = t + 4.0;
    app.last_activity = t;
}

void keep_tool_style(App& app) {
    // Checked every frame, so a style lost after placement comes back.
    if (app.hwnd && !sys::window_has_tool_style(*app.hwnd))
        sys::window_add_tool_style(*app.hwnd);
}

// Opens the island after 0.12 s of hovering and closes an unpinned one 0.4 s after the pointer
// leaves. Returns whether the pill is hovered, not whether the island is open.
bool hover_step(App& app, ui::Frame& frame, double t) {
    bool hovered = pill_hovered(app, frame);
    if (hovered) {
        app.leave_since.reset();
        // Once the pointer has arrived, the grace time from take_double_ctrl ends and the normal
        // leave delay applies.
        app.keep_open_until = 0;
        if (!app.hover_since)
            app.hover_since = t;
        if (!app.expanded) {
            // A pointer merely crossing the pill does not open it. The repaint at 0.13 s falls
            // just past the threshold, so a resting pointer is noticed without further input.
            if (t - *app.hover_since >= 0.12)
                app.expanded = true;
            else
                frame.request_repaint_after(0.13);
        }
        return true;
    }
    app.hover_since.reset();
    if (app.expanded && !app.pinned) {
        // The leave delay has not started yet here; it begins with the first frame after the grace
        // time.
        if (app.keep_open_until > t) {
            frame.request_repaint_after(app.keep_open_until - t + 0.01);
            return false;
        }
        if (!app.leave_since)
            app.leave_since = t;
        if (t - *app.leave_since >= 0.4) {
            app.expanded = false;
            app.leave_since.reset();
        } else {
            frame.request_repaint_after(0.42);
        }
    }
    return false;
}

void idle_to_dot(App& app, ui::Frame& frame, double t) {
    if (!app.data.settings.auto_dormant) {
        app.dot = false;
        return;
    }
    if (app.dot)
        return;
    // With a limit of 8 s and 3 s idle, the next look comes in 5.05 s, just after the limit.
    double idle = t - app.last_activity;
    double limit = app.data.settings.idle_secs;
    if (idle >= limit)
        app.dot = true;
    else
        frame.request_repaint_after(limit - idle + 0.05);
}

// Step 19: a ready update is announced once per version and, with auto_update on, installed
// after a minute without activity. Once the installer runs (from here or from the update row's
// button) the island's window closes.
void take_update_status(App& app, ui::Frame& frame, double t, bool hovered) {
    // Copied under a lock that ends with this statement, so start_update is later called without
    // it.
    UpdateStatus status = app.update.lock()->status;
    if (std::holds_alternative<update_state::Installing>(status)) {
        frame.commands.close = true;
        return;
    }
    const auto* ready = std::get_if<update_state::Ready>(&status);
    if (!ready)
        return;
    // An empty update_noticed differs from every version, so the first ready update is announced
    // too.
    if (app.update_noticed != ready->version) {
        app.update_noticed = ready->version;
        show_notice(app, t, fmt::format("Có bản Orvi {}", ready->version), "Cập nhật ở tab Công cụ");
    }
    if (!app.data.settings.auto_update)
        return;
    // island_update renews last_activity while the island is open, hovered, pinned or showing a
    // notice, so the minute counts from the last of these.
    if (!app.expanded && !hovered && t - app.last_activity > 60.0) {
        // Saved before the installer starts, because the window closes once it runs.
        save_data(app.data);
        // A failed start is dropped; a later frame that gets here tries again.
        if (app.panels.start_update && app.panels.start_update(app))
            frame.commands.close = true;
        return;
    }
    frame.request_repaint_after(20);
}

void apply_passthrough(App& app, ui::Frame& frame) {
    // The command is sent only when the dot state changes; while it is a dot, the mouse passes
    // through the window.
    if (app.dot == app.dot_applied)
        return;
    frame.commands.mouse_passthrough = app.dot;
    app.dot_applied = app.dot;
    // A hover begun in the previous state must not count towards the opening delay.
    app.hover_since.reset();
}

void set_region(App& app, ui::Frame& frame, bool empty) {
    float w = app.pill_w.value, h = app.pill_h.value, p = frame.pixels_per_point;
    WindowRegion region = empty ? WindowRegion{0, 0, 0, 0} : pill_region(w, h, p);
    sys::RoundedOutline outline = empty ? sys::RoundedOutline{} : pill_outline(w, h, p);
    // The initial region of -1 values equals neither a pill nor the empty region, so the first one
    // is sent. Without a native window nothing is recorded, and a later frame tries again.
    if ((region == app.region && outline == app.region_outline) || !app.hwnd)
        return;
    // The shell applies it as it shows this frame's picture, which is drawn to this region.
    frame.commands.region = ui::WindowRegionCommand{region.left, region.top, region.right, region.bottom, outline};
    app.region = region;
    app.region_outline = outline;
}

void paint(App& app, const std::optional<NowPlaying>& now_playing, double t) {
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav;
    ImGui::Begin("##island", nullptr, flags);
    // Begin has already taken these three values; popping them here keeps them from the pill's own
    // content.
    ImGui::PopStyleVar(3);
    paint_pill(app, ImGui::GetWindowDrawList(), now_playing, t);
    ImGui::End();
}

} // namespace

bool pill_hovered(const App& app, const ui::Frame& frame) {
    // Files dragged over the window count as hovering wherever they are, so the island opens to
    // receive them.
    if (frame.files_hovered)
        return true;
    if (!frame.pointer)
        return false;
    float w = app.pill_w.value, h = app.pill_h.value;
    float x0 = pill_x0(w);
    float x = frame.pointer->x, y = frame.pointer->y;
    // In points, with a small margin: a resting pill of 196 × 36 reacts from 2 left of its edge to
    // 2 right of it, and from y = 4 to y = 44.
    return x0 - 2 <= x && x <= x0 + w + 2 && 4 <= y && y <= h + 8;
}

// The open tab decides: the send tab collects files, the tools tab takes documents, and otherwise
// each path becomes a bookmark. A path already listed is skipped, also when it occurs twice in one
// drop.
void route_dropped_files(App& app, const std::vector<std::string>& paths) {
    if (paths.empty())
        return;
    if (app.expanded && app.tab == tab_send) {
        for (const auto& text : paths) {
            std::filesystem::path path = path_from_utf8(text);
            if (std::find(app.send_files.begin(), app.send_files.end(), path) == app.send_files.end())
                app.send_files.push_back(path);
        }
        return;
    }
    if (app.expanded && app.tab == tab_tools) {
        for (const auto& text : paths) {
            std::filesystem::path path = path_from_utf8(text);
            std::error_code ec;
            // The error code form of exists reports a failure as false instead of throwing. Files
            // refused here are ignored, not bookmarked.
            if (!std::filesystem::exists(path, ec) || !app.panels.is_document || !app.panels.is_document(path))
                continue;
            if (std::find(app.doc_inputs.begin(), app.doc_inputs.end(), path) == app.doc_inputs.end())
                app.doc_inputs.push_back(path);
        }
        return;
    }
    for (const auto& text : paths) {
        bool known = std::any_of(app.data.bookmarks.begin(), app.data.bookmarks.end(),
                                 [&](const Bookmark& b) { return b.path == text; });
        if (!known)
            app.data.bookmarks.push_back(Bookmark{file_display_name(text), text});
    }
    save_data(app.data);
    app.tab = tab_bookmarks;
    app.expanded = true;
}

// Seconds until the next needed frame. At second 20 this gives 40.5, half a second into the next
// minute; a notice with 1.2 s left shortens it to 1.21.
double repaint_delay(const App& app, double t, int second) {
    double delay = 60.5 - second;
    if (app.notice) {
        double until_end = app.notice->until - t + 0.01;
        double shorter = std::min(delay, until_end);
        if (!std::isnan(shorter))
            delay = shorter;
    }
    if (app.expanded && app.tab == tab_clipboard)
        delay = std::min(delay, 30.0);
    // Stays positive even if the notice's end has already passed.
    return std::max(delay, 0.01);
}

void schedule_repaint(App& app, ui::Frame& frame, double t) {
    frame.request_repaint_after(repaint_delay(app, t, local_now().second));
}

void island_update(App& app, ui::Frame& frame) {
    double t = frame.time;
    place_window(app, frame);
    // Runs before the early return for a blank island, so the viewer keeps working while the
    // island is hidden.
    if (app.panels.pdf_viewer)
        app.panels.pdf_viewer(app, frame);
    reassert_topmost(app, t);
    // After a long sleep between frames the real step could be many seconds; the cap keeps the
    // pill's animation from taking it at once.
    float dt = std::min(frame.dt, static_cast<float>(frame_dt_cap));
    take_tray_commands(app, frame, t);
    take_clipboard_items(app, t);
    take_lan_reports(app, t);
    take_share_reports(app, frame, t);
    water_day_rollover(app, local_now());
    // One copy serves both the animation and the painting, so they agree within the frame.
    std::optional<NowPlaying> now_playing = app.now_playing.snapshot();
    // Must precede hover_step, which reads the keep_open_until set here.
    take_double_ctrl(app, t);
    keep_tool_style(app);
    bool hovered = hover_step(app, frame, t);
    route_dropped_files(app, frame.dropped);
    // Expired notices go before the activity check, or they would count as activity once more.
    if (app.notice && t >= app.notice->until)
        app.notice.reset();
    if (app.expanded || hovered || app.pinned || app.notice)
        app.last_activity = t;
    idle_to_dot(app, frame, t);
    take_update_status(app, frame, t, hovered);
    // Follows the steps that change app.dot, so the window gets this frame's final state.
    apply_passthrough(app, frame);
    if (animate_pill(app, now_playing, dt))
        frame.request_repaint();
    bool blank = app.hidden || app.fullscreen->load();
    // Comes after animate_pill, since the region is cut to the pill's new size.
    set_region(app, frame, blank);
    // Nothing is painted and no clock repaint is scheduled while blank; the empty region has
    // already been requested.
    if (blank)
        return;
    // A tab button drawn before the click of this frame still showed the old tab as current:
    // one more frame draws the bar and the new tab as they now are.
    Tab tab_before = app.tab;
    paint(app, now_playing, t);
    if (app.tab != tab_before)
        frame.request_repaint();
    schedule_repaint(app, frame, t);
}

} // namespace orvi
