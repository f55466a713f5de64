#include "program/main_panel.h"

#include "app/app.h"
#include "data/panel_save.h"
#include "data/water.h"
#include "docs/file_kind.h"
#include "docs_ui/docs_panel.h"
#include "now_ui/now_panel.h"
#include "pdfview/viewer_frame.h"
#include "send_ui/lan_send_tab.h"
#include "send_ui/send_rules.h"
#include "share_ui/share_tab.h"
#include "sys/local_time.h"
#include "tabs/bookmarks_panel.h"
#include "tabs/clip_panel.h"
#include "tabs/notes_panel.h"
#include "tabs/quick_launch.h"
#include "tabs/water_garden.h"
#include "ui/frames.h"
#include "ui/layout.h"
#include "update/update_checker.h"
#include "update_ui/update_rows.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <span>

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
        // The inner braces end the frame object before the gap that follows, so the gap falls
        // outside the card. The other blocks in braces do the same.
        ui::StyledFrame card(ui::FrameStyle::Card, full_width);
        media_block(now_playing, app.media_tx);
    }
    ui::space(6);
    // Without open task texts there is no card at all, rather than an empty one.
    std::vector<std::string> next = next_task_texts(app.data.notes);
    if (!next.empty()) {
        ui::StyledFrame card(ui::FrameStyle::Card, full_width);
        next_tasks_list(next);
    }
}

void clipboard_tab(App &app, double t) {
    ImGui::BeginGroup();
    clip_filter(app);
    ImGui::EndGroup();
    ui::space(4);
    clip_list(app, t);
}

// The LAN part above the cloud share: the offers, the send block, the peers.
void send_tab_lan_blocks(App &app, const LanTabCopy &lan) {
    for (const auto &offer : lan.offers) {
        {
            ui::StyledFrame frame(ui::FrameStyle::Offer, full_width);
            offer_row(offer, app.lan);
        }
        ui::space(4);
    }
    {
        ui::StyledFrame card(ui::FrameStyle::Card, full_width);
        lan_send_tab(app.send_files, app.send_text);
    }
    ui::space(6);
    ImGui::BeginGroup();
    peers_header(lan.device_name);
    ImGui::EndGroup();
    // The early return skips only the tiles; the cloud share and the transfers are drawn by the
    // caller and still appear.
    if (lan.peers.empty()) {
        ui::StyledFrame card(ui::FrameStyle::Card, full_width);
        lan_peers_empty(lan.listening);
        return;
    }
    // The tile width and the sending state are worked out once, so all tiles of the frame agree.
    float tile_width = peer_tile_width(ui::available_width());
    bool something_to_send = has_something_to_send(app.send_files, app.send_text);
    std::span<const PeerView> peers(lan.peers);
    // Cuts the peers into rows; the last may be shorter. If peers_per_row were 3, 7 peers would
    // give rows starting at 0, 3 and 6 with 3, 3 and 1 tiles.
    for (std::size_t first = 0; first < peers.size(); first += peers_per_row) {
        std::size_t count = std::min(peers_per_row, peers.size() - first);
        ImGui::BeginGroup();
        peer_list(tile_width, something_to_send, app.ctx, app.lan, app.send_files, app.send_text,
                  peers.subspan(first, count));
        ImGui::EndGroup();
    }
}

// The cloud-share card between the LAN blocks and the recent transfers.
void send_tab_cloud_blocks(App &app, double t) { share_card(app, t); }

// The recent transfers below the cloud share, only while there are any.
void send_tab_transfers(const LanTabCopy &lan) {
    if (lan.transfers.empty())
        return;
    ui::space(6);
    ImGui::BeginGroup();
    recent_header();
    ImGui::EndGroup();
    bool code_kept = false;
    for (const auto &row : lan.transfers) {
        {
            ui::StyledFrame frame(ui::FrameStyle::ListRow, full_width);
            transfer_row(row);
        }
        // The receiver asks the sender about this code: the newest one waiting is kept in view.
        if (!code_kept && transfer_shows_code(row)) {
            ui::keep_in_view("offer_code", static_cast<ImGuiID>(row.transfer_id));
            code_kept = true;
        }
        ui::space(2);
    }
}

void send_tab(App &app, double t) {
    // What lock() returns lives only until the end of this statement. The drawing below works on
    // the copy, so all blocks show the same moment and the lock isn't held while they draw.
    LanTabCopy lan = copy_lan_tab(*app.lan.lock(), std::chrono::steady_clock::now());
    send_tab_lan_blocks(app, lan);
    ui::space(8);
    ui::colored_text("Qua Internet", ui::secondary_text);
    send_tab_cloud_blocks(app, t);
    send_tab_transfers(lan);
}

void notes_tab(App &app) {
    ImGui::BeginGroup();
    note_add_row(app.data, app.note_input);
    ImGui::EndGroup();
    ui::space(6);
    // Both results are gathered over the whole list: a row sets changed for an edit or puts its
    // index in remove.
    bool changed = false;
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
    // One save covers an edit and a removal made in the same frame.
    if (removed || changed)
        save_panel_change(app.data);

    // Tested after the removal, so deleting the last note shows the hint in this very frame.
    if (app.data.notes.empty()) {
        ui::space(30);
        notes_empty_hint();
        return;
    }
    // The button is evaluated, and so drawn, only while some note is done.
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
    // Two columns with 8 points between them: a width of 408 gives cells of 200.
    float cell_width = (ui::available_width() - 8) * 0.5f;
    // The rows are drawn from a copy taken after the add row. The spans below point into it and
    // stay valid whatever happens to app.data.bookmarks.
    std::vector<Bookmark> bookmarks = app.data.bookmarks;
    std::optional<std::size_t> remove;
    std::size_t row_number = 0;
    for (const auto &span : bookmark_rows(bookmarks.size())) {
        bookmark_list(std::span<const Bookmark>(bookmarks).subspan(span.first, span.count), row_number,
                      bookmark_columns, cell_width, remove);
        ++row_number;
    }
    // The removal goes to the stored list, not the copy, and only after all rows are drawn.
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
    // Taken once after the docs panel, so the rows and the check for running jobs below see the
    // same list.
    DocJobList jobs = app.doc_jobs.snapshot();
    // At most four rows are shown: 6 jobs give 4 rows. The check for running jobs still looks at
    // all 6.
    std::size_t shown = std::min<std::size_t>(jobs.size(), 4);
    for (std::size_t i = 0; i < shown; ++i) {
        ui::space(2);
        // The index keeps the ImGui ids of equal widgets in different job rows apart.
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
    // The growth and the three numbers passed on come from this one copy.
    Water water = app.data.water;
    float g = water_growth(water);
    ImGui::BeginGroup();
    paint_garden(g, water.goal, water.count, water.streak, app.data);
    ImGui::EndGroup();
}

} // namespace

void island_main_panel(App &app, const std::optional<NowPlaying> &now_playing, double t) {
    // Gives each tab its own id scope, so widgets with the same label in two tabs don't share
    // ImGui state. Tab functions may return early, because the matching PopID is here and not in
    // them.
    ImGui::PushID(static_cast<int>(app.tab));
    switch (app.tab) {
    case tab_now:
        now_tab(app, now_playing);
        break;
    case tab_clipboard:
        clipboard_tab(app, t);
        break;
    case tab_send:
        send_tab(app, t);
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
    default:
        break;
    }
    ImGui::PopID();
}

// The lambdas capture nothing and get the App as an argument, so the table holds no state of its
// own. start_update reduces the installer's result to whether it holds a value.
IslandPanels island_panels() {
    return IslandPanels{
        .main_panel = island_main_panel,
        .is_document = [](const std::filesystem::path &path) { return file_kind_of(path) != FileKind::Other; },
        .pdf_viewer = [](App &app, ui::Frame &frame) { run_pdf_viewer(app.pdf, frame); },
        .start_update = [](App &app) { return start_installer(app.update).has_value(); },
    };
}

} // namespace orvi
