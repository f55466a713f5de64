// One row of the document job list.

#include "docs_ui/docs_panel.h"
#include "docs_ui/job_row_text.h"

#include "base/fs_path.h"
#include "sys/app_store.h"
#include "sys/desktop.h"
#include "ui/frames.h"
#include "ui/paint.h"
#include "ui/text_style.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <string>

namespace orvi {

namespace fs = std::filesystem;

namespace {

void secondary_wrapped(const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ui::straight_color(ui::secondary_text));
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

// Width of a framed button with this label in the current font.
float button_width(const char* label) {
    return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
}

} // namespace

void job_list(const DocJob& job) {
    // Rows repeat the same button labels, so the job's ID keeps them apart. The mask keeps the low
    // 31 bits, which fit a non-negative int: 0x80000001 becomes 1.
    ImGui::PushID(static_cast<int>(job.job_id & 0x7fffffff));
    job_row(job);
    ImGui::PopID();
}

void job_row(const DocJob& job) {
    float row_left = ImGui::GetCursorScreenPos().x;
    float width = ImGui::GetContentRegionAvail().x;
    JobMark mark = job_mark(job.job_state);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::straight_color(mark.color));
    // A string_view promises no terminating zero, so the end is passed explicitly.
    ImGui::TextUnformatted(mark.text.data(), mark.text.data() + mark.text.size());
    ImGui::PopStyleColor();
    ImGui::SameLine();

    // Leaves 70 pixels for the button at the right: 300 available gives 230, while 60 gives 1
    // instead of a negative width.
    float message_width = std::max(ImGui::GetContentRegionAvail().x - 70.0f, 1.0f);
    // The group turns title, lines and store button into one item, whose rectangle is read right
    // after EndGroup, before another item replaces it.
    ImGui::BeginGroup();
    // Wrap positions are window-local, hence GetCursorPosX and not the screen position.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + message_width);
    job_message(job);
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    float message_bottom = ImGui::GetItemRectMax().y;
    float message_top = ImGui::GetItemRectMin().y;

    if (job.output_path) {
        // Right end of the row, centred on the message column.
        const char* label = "Mở";
        float x = row_left + width - button_width(label);
        float y = message_top + (message_bottom - message_top - ImGui::GetFrameHeight()) / 2;
        ImGui::SameLine();
        // A message from 100 to 160 with a button 20 high puts it at 120. If the message is lower
        // than the button, the max keeps the button from rising above the row.
        ImGui::SetCursorScreenPos(ImVec2(x, std::max(y, message_top)));
        reveal_output_button(*job.output_path);
    }
}

void job_message(const DocJob& job) {
    ui::push_font(ui::Family::Bold, 13);
    std::string title = job_title(job);
    ImGui::TextUnformatted(title.c_str());
    ui::pop_font();

    ui::push_text_style(ui::TextStyle::Small);
    for (const std::string& line : job_message_lines(job.job_text))
        secondary_wrapped(line);
    ui::pop_font();

    if (job_offers_heif_store(job, sys::heif_store_page_available())) {
        if (ImGui::Button("Mở Microsoft Store"))
            sys::shell_open(std::string(heif_store_uri));
    }
}

void reveal_output_button(const fs::path& output) {
    bool clicked = ImGui::Button("Mở");
    std::string text = path_to_utf8(output);
    // Refers to the last item drawn, so nothing may be drawn between the button and this test.
    if (ImGui::IsItemHovered())
        ui::hover_text(text);
    if (!clicked)
        return;
    // The error_code overload does not throw: a path that cannot be queried counts as no folder
    // and goes to reveal.
    std::error_code ec;
    // A folder opens itself; a file is shown selected in the file manager.
    if (fs::is_directory(output, ec))
        sys::shell_open(text);
    else
        sys::reveal(output);
}

} // namespace orvi
