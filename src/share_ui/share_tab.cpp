/*
 * Draws the cloud-share card with Dear ImGui, anew each frame. `share_card` copies the status and
 * the server line out of the shared state, and `share_tab` lays out everything from that copy: the
 * server form or the upload part, then the job's state, then the receive row. Typed text lives in
 * the App's input fields, and clicks go to the start functions, which store a new status in the
 * shared state. Because the copy is taken before drawing, such a status shows from the next frame
 * on.
 */
#include "share_ui/share_tab.h"

#include "app/app.h"
#include "base/fs_path.h"
#include "data/default_share_server.h"
#include "data/panel_save.h"
#include "share_ui/share_tab_rules.h"
#include "sys/shell.h"
#include "ui/frames.h"
#include "ui/layout.h"
#include "ui/text_style.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

namespace orvi {

namespace fs = std::filesystem;

namespace {

constexpr ui::Color muted_text{140, 150, 175, 255};
constexpr ui::Color warning_text{230, 186, 90, 255};
constexpr ui::Color error_text{230, 80, 90, 255};
constexpr ui::Color saved_text{60, 210, 130, 255};
constexpr ui::Color code_color{0, 229, 255, 255};
constexpr ui::Color progress_fill{45, 160, 255, 255};
constexpr ui::Color progress_track{18, 18, 18, 18}; // white at 18/255, premultiplied
constexpr ui::Color filled_button{41, 121, 255, 255};

void heading(const char* text, float size, ui::Color color = ui::bright_text) {
    ui::push_font(ui::Family::Bold, size);
    ui::colored_text(text, color);
    ui::pop_font();
}

// A single-line field across `width` with the form's inner margins.
void text_field(const char* id, const char* hint, std::string& value, float width,
                ImGuiInputTextFlags flags = 0) {
    // ImGui reads a width of 0 as the default and a negative one as a distance from the right
    // edge, so a narrow card must not pass either: 60 available less the 78 of the receive button
    // gives -18, which becomes 1.
    ImGui::SetNextItemWidth(std::max(1.0f, width));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, 6));
    ImGui::InputTextWithHint(id, hint, &value, flags);
    ImGui::PopStyleVar();
}

// The filled, rounded button of "Lưu & kiểm tra" and "Tải lên lấy link".
bool filled_button_widget(const char* label) {
    ui::push_font(ui::Family::Bold, 13.5f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 16);
    ImGui::PushStyleColor(ImGuiCol_Button, ui::straight_color(filled_button));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::straight_color(ui::Color{61, 141, 255, 255}));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ui::straight_color(ui::Color{31, 101, 235, 255}));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
    bool clicked = ImGui::Button(label);
    // The count must match the four colours pushed above; a mismatch would leak the button's
    // colours into later widgets or pop someone else's.
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar();
    ui::pop_font();
    return clicked;
}

// A row needs its height before the button in it is drawn, so it is measured here. The font must
// stay the one `filled_button_widget` pushes, or the row and the button differ in height.
float filled_button_height() {
    ui::push_font(ui::Family::Bold, 13.5f);
    float h = ui::button_size("Ag").y;
    ui::pop_font();
    return h;
}

void progress_bar(const ShareBusy& busy) {
    float width = ui::available_width();
    ImVec2 min = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, ImVec2(min.x + width, min.y + 4), ui::draw_color(progress_track), 2);
    // At a width of 300, 50 of 200 bytes fill 75 pixels; an unknown total (0) fills 8 %, which is
    // 24.
    float filled = width * share_progress_fraction(busy.bytes_done, busy.total);
    draw->AddRectFilled(min, ImVec2(min.x + filled, min.y + 4), ui::draw_color(progress_fill), 2);
    // Drawing into the draw list does not move the layout cursor; this item claims the bar's
    // space, so that the next text does not land on top of it.
    ImGui::Dummy(ImVec2(width, 4));
}

void busy_block(const ShareBusy& busy) {
    ui::space(4);
    ui::colored_text(busy.busy_text, muted_text);
    progress_bar(busy);
    // With an unknown total there is no line, only the text and the bar above.
    if (auto line = share_progress_line(busy.bytes_done, busy.total))
        ui::colored_text(*line, muted_text);
}

void sent_block(App& app, const ShareSent& sent, double t) {
    ui::space(6);
    ui::colored_text("Link (đã chép vào clipboard)", muted_text);
    // Shown with its frame but for display only: no click, focus or edit reaches it.
    std::string shown = sent.link;
    // The item flag alone keeps the link at full opacity, where BeginDisabled would fade it as
    // well. The read-only flag would still allow focus and selection.
    ImGui::PushItemFlag(ImGuiItemFlags_Disabled, true);
    ImGui::SetNextItemWidth(std::max(1.0f, ui::available_width() - 72));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, 4));
    ImGui::InputText("##share_link", &shown, ImGuiInputTextFlags_ReadOnly);
    ImGui::PopStyleVar();
    ImGui::PopItemFlag();
    if (ImGui::Button("Chép link"))
        copy_share_link(app, sent.link, t);
    if (sent.code) {
        ui::space(4);
        ui::colored_text("Mã 6 số", muted_text);
        ui::push_font(ui::Family::Bold, 28);
        ui::colored_text(*sent.code, code_color);
        ui::pop_font();
        ui::colored_text("Người nhận nhập mã này trên trang web hoặc trong Orvi.", muted_text, true);
        // The id is hashed from the link, so it stays the same from frame to frame while this
        // result is shown and differs for another link.
        ui::keep_in_view("share_code", ImGui::GetID(sent.link.c_str()));
    }
    ui::colored_text(share_expiry_text(sent.hours_left), muted_text);
}

void received_block(const ShareReceived& received) {
    ui::colored_text(fmt::format("Đã lưu {}", received.saved_name), saved_text, true);
    if (ImGui::Button("Mở thư mục")) {
        fs::path dir = sys::received_files_dir();
        std::error_code ec;
        // The folder may have been removed since the file was saved, so it is made again before it
        // is opened. The error code keeps a failure from throwing; it is not looked at, and the
        // open is tried either way.
        fs::create_directories(dir, ec);
        sys::shell_open(path_to_utf8(dir));
    }
}

} // namespace

void share_card(App& app, double t) {
    ShareStatus status;
    std::string server_info;
    {
        // The lock ends with this block, before any drawing: the click handlers called from
        // `share_tab` lock the same state again on this thread.
        auto state = app.share.lock();
        status = state->status;
        server_info = state->server_info;
    }
    // Taken from the copy rather than from a second lock, so that the disabled buttons and the
    // status drawn in one frame agree.
    bool busy = std::holds_alternative<ShareBusy>(status);
    ui::StyledFrame card(ui::FrameStyle::Card, {.fill = true});
    ImGui::PushID("share");
    share_tab(app, busy, server_info, status, t);
    ImGui::PopID();
}

void share_tab(App& app, bool busy, const std::string& server_info, const ShareStatus& status, double t) {
    float width = ui::available_width();
    if (app.share_setup) {
        heading("Máy chủ của bạn", 14);
        ui::colored_text("File được mã hoá trước khi rời máy. Nhập địa chỉ và mã truy cập rồi kiểm tra.",
                         muted_text, true);
        // Held in a named string because the field takes a bare pointer, which must stay valid
        // through the call.
        std::string hint = default_share_server();
        text_field("##share_url", hint.c_str(), app.share_url_input, width);
        text_field("##share_token", "Mã truy cập", app.share_token_input, width,
                   ImGuiInputTextFlags_Password);
        ui::space(2);
        {
            ui::Row row(filled_button_height());
            row.item(filled_button_height());
            on_share_check(app, busy);
        }
    } else {
        {
            ui::Row row(ImGui::GetFrameHeight());
            share_server_box(app, server_info);
        }
        if (!app.send_files.empty()) {
            // Covers the whole row, so the code switch cannot be changed during a job either.
            ImGui::BeginDisabled(busy);
            {
                ui::Row row(filled_button_height());
                upload_row(app);
            }
            ImGui::EndDisabled();
            // Read after the row is drawn, so toggling the switch shows or hides the warning in
            // the same frame.
            if (app.data.settings.share_with_code)
                ui::colored_text(
                    "Chế độ mã 6 số: máy chủ của bạn giữ được khoá giải mã. Link thường thì khoá "
                    "chỉ nằm sau dấu #, máy chủ không thấy.",
                    warning_text, true);
        } else {
            ui::colored_text("Thả file hoặc thư mục lên đảo để tải lên lấy link.", muted_text, true);
        }
    }

    // Idle draws nothing here, and a received file is left out on purpose: it is shown below the
    // receive row at the end.
    if (auto* b = std::get_if<ShareBusy>(&status))
        busy_block(*b);
    else if (auto* sent = std::get_if<ShareSent>(&status))
        sent_block(app, *sent, t);
    else if (auto* error = std::get_if<ShareError>(&status)) {
        ui::space(4);
        ui::colored_text(error->message, error_text, true);
        // The answer to the click the user just made ("Lưu & kiểm tra", a download): in view.
        ui::keep_in_view("share_error", ImGui::GetID(error->message.c_str()));
    }

    // While the server form is open, the receive row and a received file's result stay hidden;
    // progress and errors above are still shown, as the form's own check reports through them.
    if (app.share_setup)
        return;
    ui::space(8);
    ui::colored_text("Nhận bằng mã hoặc link", muted_text);
    {
        ui::Row row(ImGui::GetFrameHeight() + 2);
        share_receive_row(app, busy);
    }
    if (auto* received = std::get_if<ShareReceived>(&status))
        received_block(*received);
}

void share_server_box(App& app, const std::string& server_info) {
    // The group makes the label, address and server line one item, so that SameLine after it
    // continues to the right of them all.
    ImGui::BeginGroup();
    ImGui::AlignTextToFramePadding();
    ui::colored_text("Máy chủ", muted_text);
    ImGui::SameLine();
    ui::push_font(ui::Family::Bold, 13);
    ui::colored_text(display_address(app.data.settings.share_url), ui::bright_text);
    ui::pop_font();
    if (!server_info.empty()) {
        ImGui::SameLine();
        ui::colored_text(server_info, muted_text);
    }
    ImGui::EndGroup();
    ImGui::SameLine();
    float w = ui::small_button_width("Đổi");
    float right = ImGui::GetContentRegionMaxAbs().x;
    // Right-aligns the button unless the text already reaches that far: with the edge at 400 and a
    // button of 40 it goes to 360, but after text that leaves the cursor at 380 it stays at 380
    // instead of covering it.
    ImGui::SetCursorScreenPos(
        ImVec2(std::max(ImGui::GetCursorScreenPos().x, right - w), ImGui::GetCursorScreenPos().y));
    server_edit_button(app);
}

void server_edit_button(App& app) {
    if (ui::small_button("Đổi"))
        open_server_form(app);
}

void upload_row(App& app) {
    share_upload_button(app);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    // The checkbox edits a local copy; the setting is written and saved only in the frame in which
    // it is toggled, not in each one.
    bool with_code = app.data.settings.share_with_code;
    if (ImGui::Checkbox("Kèm mã 6 số", &with_code)) {
        app.data.settings.share_with_code = with_code;
        save_panel_change(app.data);
    }
}

void share_upload_button(App& app) {
    // The result can be ignored: `start_share_upload` tests the live state again and starts
    // nothing if a job is running by then.
    if (filled_button_widget("Tải lên lấy link"))
        start_share_upload(app);
}

void on_share_check(App& app, bool busy) {
    // `start_share_check` does not test for a running job itself, so this disabled state is what
    // holds a click back while one runs.
    ImGui::BeginDisabled(busy);
    if (filled_button_widget("Lưu & kiểm tra"))
        start_share_check(app);
    ImGui::EndDisabled();
}

void share_receive_row(App& app, bool busy) {
    // The 78 leaves room for the button drawn on the same line: 300 available gives a field of
    // 222.
    text_field("##share_receive", "123456 hoặc https://…/s/…#khoá", app.share_receive_input,
               ui::available_width() - 78);
    ImGui::SameLine();
    on_share_receive(app, busy);
}

void on_share_receive(App& app, bool busy) {
    ImGui::BeginDisabled(busy);
    if (ImGui::Button("Nhận"))
        start_share_receive(app, sys::received_files_dir());
    ImGui::EndDisabled();
}

} // namespace orvi
