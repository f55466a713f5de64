/*
 * Draws the top bar and, in a scroll area below it, the content of the current tab. One function
 * per tab passes App's fields to the blocks that draw them. The notes and bookmarks lists are not
 * shortened while they are drawn: a row reports its index, and the removal is applied and saved
 * after the loop. Finished blocks are separated by explicit spaces.
 */
#include "app/main_panel.h"

#include "app/app.h"
#include "app/bookmarks_panel.h"
#include "app/clip_panel.h"
#include "app/local_time.h"
#include "app/notes_panel.h"
#include "app/panel_save.h"
#include "app/quick_launch.h"
#include "app/top_bar.h"
#include "app/water.h"
#include "app/water_garden.h"
#include "docs_ui/docs_panel.h"
#include "media/now_panel.h"
#include "ui/frames.h"
#include "ui/layout.h"
#include "update/update_rows.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvi {

namespace {

constexpr ui::FrameSize full_width{.fill = true};

void now_tab(App &app, const std::optional<NowPlaying> &now_playing) {
    LocalTime now = local_now();
    ImGui::BeginGroup();
    now_header(now, app.data, app.clips);
    ImGui::EndGroup();
    ui::space(8);
    {
        // The inner scope ends the card before the next space is added, so the gap falls outside
        // the frame.
        ui::StyledFrame card(ui::FrameStyle::Card, full_width);
        media_block(now_playing, app.media_tx);
    }
    ui::space(6);
    std::vector<std::string> next = next_task_texts(app.data.notes);
    // With no tasks left, the card is omitted rather than drawn empty.
    if (!next.empty()) {
        ui::StyledFrame card(ui::FrameStyle::Card, full_width);
        next_tasks_list(next);
    }
}

void clipboard_tab(App &app, double t) {
    // Grouping makes the filter's widgets one layout item, so the list starts below all of them.
    ImGui::BeginGroup();
    clip_filter(app);
    ImGui::EndGroup();
    ui::space(4);
    clip_list(app, t);
}

// The LAN part: offers, the send block, the peers. Drawn here once LAN sending lands.
void send_tab_lan_blocks(App &) {}
// The cloud-share card and the transfer rows. Drawn here once the cloud share lands.
void send_tab_cloud_blocks(App &) {}

void send_tab(App &app) {
    send_tab_lan_blocks(app);
    ui::space(8);
    ui::colored_text("Qua Internet", ui::secondary_text);
    send_tab_cloud_blocks(app);
}

void notes_tab(App &app) {
    ImGui::BeginGroup();
    note_add_row(app.data, app.note_input);
    ImGui::EndGroup();
    ui::space(6);
    bool changed = false;
    // Holds a single index, so at most one note is removed per frame.
    std::optional<std::size_t> remove;
    for (std::size_t i = 0; i < app.data.notes.size(); ++i) {
        {
            ui::StyledFrame row(ui::FrameStyle::NoteRow, full_width);
            note_row(changed, app.data.notes[i], remove, i);
        }
        ui::space(2);
    }
    // Removal waits until the list is drawn, so the indices of the rows stayed valid.
    bool removed = apply_note_removal(app.data.notes, remove);
    // One save covers all the changes the rows made in this frame.
    if (removed || changed)
        save_panel_change(app.data);

    // Tested after the removal, so deleting the last note brings up the hint in the same frame.
    if (app.data.notes.empty()) {
        ui::space(30);
        notes_empty_hint();
        return;
    }
    // The button is drawn only while some note is done, because the first test short-circuits.
    if (any_note_done(app.data.notes) && ImGui::Button("Xoá việc đã xong")) {
        remove_done_notes(app.data.notes);
        save_panel_change(app.data);
    }
}

void bookmarks_tab(App &app) {
    ImGui::BeginGroup();
    bookmark_add_row(app.data, app.bookmark_input);
    ImGui::EndGroup();
    ui::colored_text("Mẹo: kéo file hoặc thư mục thả lên đảo để thêm nhanh.", ui::secondary_text);
    ui::space(6);
    // Two columns with 8 points between them: an available width of 408 gives cells of 200.
    float cell_width = (ui::available_width() - 8) * 0.5f;
    // The rows draw from this copy while the stored list stays unchanged until the loop is over,
    // so a reported index still fits it.
    std::vector<Bookmark> bookmarks = app.data.bookmarks;
    std::optional<std::size_t> remove;
    std::size_t row_number = 0;
    for (const auto &span : bookmark_rows(bookmarks.size())) {
        bookmark_list(std::span<const Bookmark>(bookmarks).subspan(span.first, span.count), row_number,
                      bookmark_columns, cell_width, remove);
        ++row_number;
    }
    if (apply_bookmark_removal(app.data.bookmarks, remove))
        save_panel_change(app.data);
}

// The update row and the general settings, each in a card, 6 points apart.
void tools_tab_update_and_settings(App &app) {
    update_and_settings_cards(app.update, app.data, app.autostart, app.ctx);
}

void tools_tab(App &app) {
    {
        ui::StyledFrame card(ui::FrameStyle::Card, full_width);
        docs_panel(app.ctx, app.doc_inputs, app.doc_jobs, app.pdf);
    }
    // Taken after docs_panel, so a job it has just added can already appear. Drawing and the
    // running test below share this one snapshot and cannot disagree.
    DocJobList jobs = app.doc_jobs.snapshot();
    // At most four rows are drawn, but the running test covers the whole list, so a job without a
    // row also keeps the repaints coming.
    std::size_t shown = std::min<std::size_t>(jobs.size(), 4);
    for (std::size_t i = 0; i < shown; ++i) {
        ui::space(2);
        // The index on the ID stack keeps equal widget labels in different rows apart.
        ImGui::PushID(static_cast<int>(i));
        {
            ui::StyledFrame row(ui::FrameStyle::JobRow, full_width);
            job_list(jobs[i]);
        }
        ImGui::PopID();
    }
    // While a job runs, its row is looked at again every half second.
    if (std::any_of(jobs.begin(), jobs.end(),
                    [](const DocJob &j) { return j.job_state == DocJobState::Running; }))
        app.ctx.request_repaint_after(0.5);
    ui::space(8);
    quick_launch_tiles();
    ui::space(8);
    tools_tab_update_and_settings(app);
}

void garden_tab(App &app) {
    Water water = app.data.water;
    float g = water_growth(water);
    ImGui::BeginGroup();
    paint_garden(g, water.goal, water.count, water.streak, app.data);
    ImGui::EndGroup();
}

} // namespace

void island_main_panel(App &app, const std::optional<NowPlaying> &now_playing, double t) {
    // Gives each tab its own ID scope, so widgets with the same label in two tabs do not share
    // state.
    ImGui::PushID(static_cast<int>(app.tab));
    switch (app.tab) {
    case tab_now:
        now_tab(app, now_playing);
        break;
    case tab_clipboard:
        clipboard_tab(app, t);
        break;
    case tab_send:
        send_tab(app);
        break;
    case tab_notes:
        notes_tab(app);
        break;
    case tab_bookmarks:
        bookmarks_tab(app);
        break;
    case tab_tools:
        tools_tab(app);
        break;
    case tab_garden:
        garden_tab(app);
        break;
    // An unlisted tab value leaves the panel empty.
    default:
        break;
    }
    ImGui::PopID();
}

void island_expanded_content(App &app, const std::optional<NowPlaying> &now_playing, double t) {
    // Runs before the panel, so a tab chosen in the bar is the one drawn below it.
    top_bar(app.pinned, app.tab);
    ui::space(4);
    ImVec2 min = ImGui::GetCursorScreenPos();
    float width = ui::available_width();
    ImGui::GetWindowDrawList()->AddRectFilled(min, ImVec2(min.x + width, min.y + 1),
                                              ui::draw_color(ui::Color{14, 14, 14, 14}));
    // The draw list takes up no layout room, so the line's own point is added to the gap of 6.
    ui::space(1 + 6);
    // The scroll area gets no inner padding and a clear background, so what is painted beneath it
    // shows through.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    // Size (0, 0): the scroll area takes all the remaining space, whatever its content.
    if (ImGui::BeginChild("##island_panel", ImVec2(0, 0), false, ImGuiWindowFlags_NoBackground))
        island_main_panel(app, now_playing, t);
    // ImGui needs this call even when BeginChild returned false; the pops then undo the two
    // pushes.
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

} // namespace orvi
