#include "tabs/notes_panel.h"

#include "base/input_text.h"
#include "base/text.h"
#include "data/panel_save.h"
#include "ui/add_row.h"
#include "ui/frames.h"
#include "ui/layout.h"
#include "ui/widgets.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

namespace orvi {

std::vector<std::string> next_task_texts(const std::vector<Note>& notes) {
    std::vector<std::string> texts;
    for (const auto& note : notes) {
        if (texts.size() == 3)
            break;
        if (!note.done)
            texts.push_back(note.text);
    }
    return texts;
}

bool any_note_done(const std::vector<Note>& notes) {
    return std::any_of(notes.begin(), notes.end(), [](const Note& n) { return n.done; });
}

bool remove_done_notes(std::vector<Note>& notes) {
    return std::erase_if(notes, [](const Note& n) { return n.done; }) > 0;
}

bool apply_note_removal(std::vector<Note>& notes, std::optional<std::size_t> remove) {
    if (!remove || *remove >= notes.size())
        return false;
    notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(*remove));
    return true;
}

bool submit_note(std::vector<Note>& notes, std::string& input) {
    std::string text = trim_white_space(input);
    if (text.empty())
        return false;
    notes.insert(notes.begin(), Note{std::move(text), false});
    input.clear();
    return true;
}

void note_add_row(Data& data, std::string& note_input) {
    add_row(
        {"note_add_row", "##note", "Thêm việc cần nhớ… (Enter)"}, note_input,
        [](std::string_view text) { return !trim_white_space(text).empty(); },
        [&] {
            if (!submit_note(data.notes, note_input))
                return false;
            save_panel_change(data);
            return true;
        });
}

namespace {

// The height of the middle of the lower-case letters below the top of a line of text: the middle
// of the "x", the line a strike-through crosses.
float x_height_middle(ImFont* font, float size) {
    const ImFontGlyph* x = font->FindGlyphNoFallback('x');
    float scale = size / font->FontSize;
    if (!x)
        return size * 0.6f;
    return (x->Y0 + x->Y1) * 0.5f * scale;
}

// A label wrapped at the current wrap position; a done to-do is drawn struck through, one line
// across each wrapped line.
void note_text(const std::string& text, bool struck) {
    if (!struck) {
        ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
        return;
    }
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    float wrap_width =
        std::max(1.0f, ImGui::CalcWrapWidthForPos(window->DC.CursorPos, window->DC.TextWrapPos));
    ui::colored_text(text, ui::secondary_text);
    // The text sits where ImGui put it: lowered to the check box's text line.
    ImVec2 start = ImGui::GetItemRectMin();
    ImFont* font = ImGui::GetFont();
    float size = ImGui::GetFontSize();
    float middle = x_height_middle(font, size);
    ImU32 color = ui::draw_color(ui::secondary_text);
    const char* line = text.c_str();
    const char* end = line + text.size();
    float y = start.y;
    while (line < end) {
        const char* next = font->CalcWordWrapPositionA(size / font->FontSize, line, end, wrap_width);
        if (next == line)
            ++next;
        const char* shown_end = next;
        while (shown_end > line && (shown_end[-1] == ' ' || shown_end[-1] == '\n'))
            --shown_end;
        float w = ImGui::CalcTextSize(line, shown_end).x;
        float mid = std::round(y + middle) + 0.5f;
        window->DrawList->AddLine(ImVec2(start.x, mid), ImVec2(start.x + w, mid), color, 1);
        y += size;
        line = next;
        while (line < end && (*line == ' ' || *line == '\n'))
            ++line;
    }
}

} // namespace

void note_remove_button(std::optional<std::size_t>& remove, std::size_t index) {
    if (ui::small_button("✕"))
        remove = index;
}

void note_row(bool& changed, Note& note, std::optional<std::size_t>& remove, std::size_t index) {
    ImGui::PushID(static_cast<int>(index));
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiStyle& style = ImGui::GetStyle();
    float top = window->DC.CursorPos.y;
    float right = ImGui::GetContentRegionMaxAbs().x;
    float remove_width = ui::small_button_width("✕");
    if (ui::checkbox("##done", &note.done))
        changed = true;
    float bottom = ImGui::GetItemRectMax().y;
    ImGui::SameLine();
    // The text wraps before the "✕" at the right end (the wrap position is window-local), however
    // many lines it takes.
    ImGui::PushTextWrapPos(right - remove_width - style.ItemSpacing.x - window->Pos.x + window->Scroll.x);
    ImGui::BeginGroup();
    note_text(note.text, note.done);
    ImGui::EndGroup();
    ImGui::PopTextWrapPos();
    bottom = std::max(bottom, ImGui::GetItemRectMax().y);
    // "✕" flush right, centred on the row's height.
    ImGui::SameLine();
    float button_height = ui::small_button_height();
    window->DC.CursorPos =
        ImVec2(right - remove_width, top + std::max(0.0f, (bottom - top - button_height) * 0.5f));
    window->DC.CurrLineSize.y = 0;
    window->DC.PrevLineSize.y = 0;
    window->DC.CurrLineTextBaseOffset = 0;
    note_remove_button(remove, index);
    // The row ends below its tallest item.
    window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, bottom);
    ImGui::PopID();
}

void notes_empty_hint() {
    ui::centered_text("Chưa có ghi chú nào", ui::secondary_text);
}

void next_tasks_list(const std::vector<std::string>& texts) {
    ui::take_available_width();
    ui::colored_text("Việc tiếp theo", ui::secondary_text);
    for (const auto& text : texts) {
        std::string line = fmt::format("•  {}", ellipsize(text, 60));
        ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size());
    }
}

} // namespace orvi
