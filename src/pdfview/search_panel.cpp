/*
 * Draws the search hits as a scrolling list of wrapped, clickable boxes under a count line. Hits
 * are read from the viewer as the search left them, and a click only records the target page in
 * `scroll_to`. The panel also tells a document without any text apart from a query that matched
 * nothing.
 */
#include "pdfview/search_panel.h"

#include "base/utf8.h"
#include "ui/color.h"
#include "ui/frames.h"
#include "ui/layout.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

namespace orvi {

// A query without hits still shows the panel, so the user sees the zero count.
bool search_panel_shown(const PdfViewer& viewer) {
    return viewer.viewer_mode == mode_view &&
           (!viewer.search_results.empty() || !viewer.search_query.empty());
}

// Stops at the first character that is not white space, so a document with text is usually settled
// on its first pages. An empty list gives true, so a file whose texts could not be read gets the
// same note.
bool no_text_layer(std::span<const std::string> texts) {
    return std::all_of(texts.begin(), texts.end(), [](const std::string& text) {
        for (char32_t c : decode_utf8(text))
            if (!is_white_space(c))
                return false;
        return true;
    });
}

void search_results_view(PdfViewer& viewer) {
    const ImGuiStyle& style = ImGui::GetStyle();
    for (const SearchHit& hit : viewer.search_results) {
        std::string label = fmt::format("Trang {}\n{}", hit.index + 1, hit.text);
        float width = ui::available_width();
        // ImGui takes a wrap width of zero or less as no wrapping, hence the minimum of 1 in a
        // very narrow panel.
        float wrap = std::max(1.0f, width - style.FramePadding.x * 2);
        // Measured with the same wrap width that AddText uses below, so the box is as tall as the
        // text drawn in it.
        ImVec2 text = ImGui::CalcTextSize(label.c_str(), nullptr, false, wrap);
        // Every button has the label "##hit"; the page index makes the IDs distinct, as a page has
        // at most one hit.
        ImGui::PushID(static_cast<int>(hit.index));
        // A button as wide as the panel whose long snippets wrap inside it.
        bool clicked = ImGui::InvisibleButton("##hit", ImVec2(width, text.y + style.FramePadding.y * 2));
        ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        ImGuiCol fill = ImGui::IsItemActive()    ? ImGuiCol_ButtonActive
                        : ImGui::IsItemHovered() ? ImGuiCol_ButtonHovered
                                                 : ImGuiCol_Button;
        ImDrawList* painter = ImGui::GetWindowDrawList();
        // The invisible button draws nothing itself, so the fill goes down first and the text over
        // it.
        painter->AddRectFilled(min, max, ImGui::GetColorU32(fill), style.FrameRounding);
        painter->AddText(ImGui::GetFont(), ImGui::GetFontSize(),
                         ImVec2(min.x + style.FramePadding.x, min.y + style.FramePadding.y),
                         ImGui::GetColorU32(ImGuiCol_Text), label.c_str(), nullptr, wrap);
        ImGui::PopID();
        if (clicked)
            viewer.scroll_to = hit.index;
    }
}

void search_results_panel(PdfViewer& viewer) {
    ui::colored_text(fmt::format("{} trang có kết quả", viewer.search_results.size()), ui::bright_text);
    if (viewer.page_texts && no_text_layer(*viewer.page_texts)) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted("PDF này không có lớp chữ (có thể là ảnh quét), nên không tìm được.");
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    }
    ui::space(4);
    // A zero size takes the space that remains, so the hits scroll while the count line stays in
    // place.
    ImGui::BeginChild("##hits", ImVec2(0, 0), false);
    search_results_view(viewer);
    ImGui::EndChild();
}

} // namespace orvi
