/*
 * Draws the update card and the general settings card anew in each frame. The update card works
 * from one copy of the shared status, which picks the state text, its colour and the button.
 * Clicks travel back through the shared state, as a check request or by starting the installer,
 * while changed settings are written into Data and saved with save_panel_change. The same button
 * kind decides both the width measured for the right-hand edge and the button drawn there.
 */
#include "update_ui/update_rows.h"

#include "base/text.h"
#include "data/panel_save.h"
#include "sys/autostart.h"
#include "ui/frames.h"
#include "ui/layout.h"
#include "ui/text_style.h"
#include "update/update_checker.h"
#include "update/update_config.h"
#include "update/update_text.h"
#include "sys/platform_texts.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

namespace orvi {

using namespace update_state;

namespace {

constexpr ui::Color secondary{140, 150, 175, 255};
constexpr ui::Color bright{236, 240, 250, 255};
constexpr ui::Color accent{45, 160, 255, 255};
constexpr ui::Color good{60, 210, 130, 255};
constexpr ui::Color failed{230, 120, 90, 255};

// Joins one lambda per state into a single visitor. There is no catch-all lambda, so a state added
// to UpdateStatus does not compile until it has its own text.
template <class... F> struct Overloaded : F... { using F::operator()...; };

// Measures with the font that is current, so the caller must push the button's font first. The
// true leaves out anything after "##" in the label, as the button itself does.
float button_width(const char* label) {
    return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
}

} // namespace

UpdateStateText update_state_text(const UpdateStatus& status) {
    return std::visit(
        Overloaded{
            [](const Waiting&) {
                return UpdateStateText{"Sẽ kiểm tra bản mới sau ít giây", secondary};
            },
            [](const Checking&) {
                return UpdateStateText{"Đang kiểm tra…", secondary};
            },
            [](const UpToDate&) {
                return UpdateStateText{"Đã là bản mới nhất", good};
            },
            [](const Downloading& d) {
                return UpdateStateText{fmt::format("Đang tải bản {}… {}%", d.version, d.percent), accent};
            },
            [](const Ready& r) {
                return UpdateStateText{fmt::format("Bản {} đã sẵn sàng", r.version), accent};
            },
            [](const Installing&) {
                return UpdateStateText{"Đang cập nhật, Orvi sẽ tự mở lại…", accent};
            },
            [](const Failed& f) {
                // The message has no fixed length, so it is shortened to keep the state on one
                // row.
                return UpdateStateText{fmt::format("Không kiểm tra được: {}", ellipsize(f.message, 60)),
                                       failed};
            },
        },
        status);
}

// Checking, Downloading and Installing get no button, so no second check or start can be asked for
// from this row while one of them runs.
UpdateButton update_button_kind(const UpdateStatus& status) {
    if (std::holds_alternative<Ready>(status))
        return UpdateButton::UpdateNow;
    if (std::holds_alternative<Waiting>(status) || std::holds_alternative<UpToDate>(status) ||
        std::holds_alternative<Failed>(status))
        return UpdateButton::CheckNow;
    return UpdateButton::None;
}

void update_and_settings_cards(const Shared<UpdateShared>& update, Data& data, bool& autostart,
                               const RepaintHandle& ctx) {
    // Copied once per frame, so the text and the button agree even when the status changes during
    // drawing. The copy of a Ready state also shares its installer file, which stays open at least
    // until this function returns.
    UpdateStatus status = update.lock()->status;
    {
        ui::StyledFrame card(ui::FrameStyle::Card, {.fill = true});
        update_settings_row(status, data, update, ctx);
    }
    ui::space(6);
    {
        ui::StyledFrame card(ui::FrameStyle::Card, {.fill = true});
        general_settings(data, autostart);
    }
}

void update_settings_row(const UpdateStatus& status, Data& data, const Shared<UpdateShared>& update,
                         const RepaintHandle& ctx) {
    ImGui::PushID("update_row");
    update_panel(status, data, update, ctx);
    // Cut to 160 characters when the status was set, not here in every frame.
    if (const auto* ready = std::get_if<Ready>(&status); ready && !ready->notes.empty())
        ui::colored_text(ready->notes, secondary, true);
    // Checkbox returns true only in the frame of the click, so the settings are not saved in every
    // frame.
    if (ImGui::Checkbox("Tự cài bản mới khi không dùng đảo", &data.settings.auto_update))
        save_panel_change(data);
    ImGui::PopID();
}

void update_panel(const UpdateStatus& status, Data& data, const Shared<UpdateShared>& update,
                  const RepaintHandle& ctx) {
    // The right edge is taken before anything is drawn, while the cursor still stands at the start
    // of the row.
    float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    ImGui::AlignTextToFramePadding();
    ui::push_font(ui::Family::Bold, 14);
    ImGui::TextUnformatted(fmt::format("Orvi {}", builtin_program_version()).c_str());
    ui::pop_font();
    ImGui::SameLine();
    UpdateStateText state = update_state_text(status);
    ImGui::AlignTextToFramePadding();
    ui::colored_text(state.text, state.color);
    UpdateButton kind = update_button_kind(status);
    // Leaving before the next SameLine lets whatever follows start on a line of its own.
    if (kind == UpdateButton::None)
        return;
    ImGui::SameLine();
    // The width must be measured in the bold 13 font that update_button draws with, or the button
    // would miss the right edge.
    if (kind == UpdateButton::UpdateNow)
        ui::push_font(ui::Family::Bold, 13);
    float width = kind == UpdateButton::UpdateNow ? button_width("Cập nhật ngay")
                                                  : ui::small_button_width("Kiểm tra ngay");
    if (kind == UpdateButton::UpdateNow)
        ui::pop_font();
    float x = right - width;
    // The cursor only ever moves right. With the edge at 600 and a width of 120, x is 480: a
    // cursor at 300 jumps there, but one at 500 stays, so the button never covers a long state
    // text.
    if (x > ImGui::GetCursorScreenPos().x)
        ImGui::SetCursorScreenPos(ImVec2(x, ImGui::GetCursorScreenPos().y));
    update_button(status, data, update, ctx);
}

void update_button(const UpdateStatus& status, Data& data, const Shared<UpdateShared>& update,
                   const RepaintHandle& ctx) {
    switch (update_button_kind(status)) {
    case UpdateButton::None:
        return;
    case UpdateButton::CheckNow:
        // The click only leaves a request in the shared state; the status, and with it this
        // button, is not changed here.
        if (ui::small_button("Kiểm tra ngay"))
            update.lock()->check_requested = true;
        return;
    case UpdateButton::UpdateNow: {
        ui::push_font(ui::Family::Bold, 13);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 14);
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
        ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(41, 121, 255, 255));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, IM_COL32(66, 140, 255, 255));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, IM_COL32(41, 121, 255, 255));
        bool clicked = ImGui::Button("Cập nhật ngay");
        // The styles and the font are popped before the early return below, so they stay balanced
        // in frames without a click.
        ImGui::PopStyleColor(4);
        ImGui::PopStyleVar();
        ui::pop_font();
        if (!clicked)
            return;
        // Saved before the installer starts, because a successful start leads to this window
        // closing.
        save_panel_change(data);
        // On success the status is Installing, and the frame update closes the island's window;
        // an error is dropped, the status stays Ready and so does the button.
        if (start_installer(update))
            ctx.request_repaint();
        return;
    }
    }
}

void general_settings(Data& data, bool& autostart) {
    ImGui::PushID("general_settings");
    if (ImGui::Checkbox(sys::autostart_setting_label, &autostart))
        sys::set_autostart(autostart);
    dot_settings(data);
    ui::push_text_style(ui::TextStyle::Small);
    ui::colored_text(
        "Khi là chấm mờ, chuột bấm xuyên qua đảo tới cửa sổ phía sau. Nhấn Ctrl hai lần để hiện lại "
        "(nhấn Ctrl hai lần khi đảo đang mở để thu lại).",
        secondary, true);
    ui::colored_text(sys::hiding_hint, secondary, true);
    ui::pop_font();
    ImGui::PopID();
}

void dot_settings(Data& data) {
    bool changed = ImGui::Checkbox("Tự thu nhỏ thành chấm mờ sau", &data.settings.auto_dormant);
    ImGui::SameLine();
    // Read after the checkbox, so the number field follows a click in the same frame.
    bool on = data.settings.auto_dormant;
    ImGui::BeginDisabled(!on);
    // Clamped while still unsigned, so a huge stored value cannot turn negative in the cast.
    int secs = static_cast<int>(std::clamp<std::uint32_t>(data.settings.idle_secs, 3, 300));
    int edited = secs;
    ImGui::SetNextItemWidth(80);
    // At 0.2 per pixel, five pixels of dragging change the value by one second. The flag applies
    // the range to typed values as well.
    ImGui::DragInt("##idle_secs", &edited, 0.2f, 3, 300, "%d giây", ImGuiSliderFlags_AlwaysClamp);
    ImGui::EndDisabled();
    edited = std::clamp(edited, 3, 300);
    // Compared with the clamped value, so showing the field never rewrites the setting: a stored 1
    // appears as 3 and stays 1 until the user edits it.
    if (edited != secs) {
        data.settings.idle_secs = static_cast<std::uint32_t>(edited);
        changed = true;
    }
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ui::colored_text("không dùng", on ? bright : secondary);
    // One save covers both the switch and the number.
    if (changed)
        save_panel_change(data);
}

} // namespace orvi
