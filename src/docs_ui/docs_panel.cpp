/*
 * Draws the document panel anew each frame and acts on a click at once. The path list decides what
 * appears: empty, it gives the heading and a hint; filled, it gives the input names and one button
 * per tool offered for them. A click goes either to the PDF viewer or to planned jobs that start
 * on the shared job list, and then empties the list, so the next frame shows the hint again.
 * ImGui's style, font and ID stacks are shared by these functions, so each push needs its pop on
 * every path.
 */
#include "docs_ui/docs_panel.h"

#include "docs/job_runner.h"
#include "docs/tool_job.h"
#include "ui/frames.h"
#include "ui/paint.h"
#include "ui/text_style.h"

#include <imgui.h>

#include <string>

namespace orvi {

namespace fs = std::filesystem;

namespace {

void secondary_label(const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ui::straight_color(ui::secondary_text));
    // The "%s" matters because file names pass through here: a percent sign in one must not be
    // read as a format.
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

// Measures in the font current at the call, so call it under the same font that will draw the
// button.
float button_width(const char* label) {
    return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
}

} // namespace

void docs_panel(const RepaintHandle& ctx, std::vector<fs::path>& doc_inputs, const Shared<DocJobList>& doc_jobs,
                std::unique_ptr<PdfViewer>& pdf) {
    ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x);
    // The heading may empty the list through its button, so the emptiness test comes after it and
    // a deselect shows the hint in the same frame.
    docs_heading(doc_inputs);
    if (doc_inputs.empty()) {
        ui::push_text_style(ui::TextStyle::Small);
        secondary_label("Thả file lên đảo để chuyển, gộp, tách hoặc nén. Xử lý ngay trên máy, không tải lên "
                        "mạng; kết quả nằm cạnh file gốc.");
        ui::pop_font();
        ImGui::PopItemWidth();
        return;
    }
    // Files to work on: the tools and the viewer will be wanted shortly.
    prepare_tool_jobs();
    secondary_label(docs_input_names(doc_inputs).c_str());
    ImGui::Dummy(ImVec2(0, 4));
    // A separate list, so the button loop can run to its end even after a click has emptied
    // doc_inputs.
    std::vector<ToolButton> buttons = docs_tool_button_list(doc_inputs);
    docs_tool_buttons(buttons, ctx, doc_inputs, doc_jobs, pdf);
    ImGui::PopItemWidth();
}

void docs_heading(std::vector<fs::path>& doc_inputs) {
    float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    // Lowers the text to the baseline of a framed button, since one may follow on this line.
    ImGui::AlignTextToFramePadding();
    ui::push_font(ui::Family::Bold, 15);
    ImGui::TextUnformatted("Tài liệu");
    ui::pop_font();
    ImGui::SameLine();
    ui::push_text_style(ui::TextStyle::Small);
    ImGui::PushStyleColor(ImGuiCol_Text, ui::straight_color(ui::secondary_text));
    ImGui::TextUnformatted("PDF · Word · Excel · PowerPoint · ảnh");
    ImGui::PopStyleColor();
    ui::pop_font();
    if (!doc_inputs.empty()) {
        ImGui::SameLine();
        float x = right - button_width("Bỏ chọn");
        // On a narrow panel the right-aligned position would fall over the formats text; the
        // button then simply follows that text.
        if (x > ImGui::GetCursorScreenPos().x)
            ImGui::SetCursorScreenPos(ImVec2(x, ImGui::GetCursorScreenPos().y));
        deselect_button(doc_inputs);
    }
}

// With 4 buttons the ramp positions are 0, 0.25, 0.5 and 0.75, so 1 is never reached. The max
// avoids dividing by zero when n is 0.
Rgba tool_button_fill(std::size_t i, std::size_t n) {
    float t = static_cast<float>(i) / static_cast<float>(std::max<std::size_t>(n, 1));
    return premultiplied(ramp_color(t), 0.75f);
}

bool deselect_button(std::vector<fs::path>& paths) {
    // The list's address is the ID, so this label can be used for several lists in one window
    // without their clicks mixing.
    ImGui::PushID(&paths);
    bool clicked = ImGui::Button("Bỏ chọn");
    ImGui::PopID();
    if (clicked)
        paths.clear();
    return clicked;
}

void docs_tool_buttons(std::span<const ToolButton> buttons, const RepaintHandle& ctx,
                       std::vector<fs::path>& doc_inputs, const Shared<DocJobList>& doc_jobs,
                       std::unique_ptr<PdfViewer>& pdf) {
    float left = ImGui::GetCursorScreenPos().x;
    float right = left + ImGui::GetContentRegionAvail().x;
    std::size_t n = buttons.size();
    ui::push_font(ui::Family::Bold, 13);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 14);
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
    for (std::size_t i = 0; i < n; ++i) {
        std::string label(buttons[i].text);
        float width = button_width(label.c_str());
        // Wrap: stay on the line while the button still fits before the right edge.
        if (i > 0) {
            ImGui::SameLine();
            // With the right edge at 400, a cursor at 330 and a width of 80, the button would end
            // at 410 and wraps. The first button is never tested, however wide it is.
            if (ImGui::GetCursorScreenPos().x + width > right)
                ImGui::NewLine();
        }
        float t = static_cast<float>(i) / static_cast<float>(std::max<std::size_t>(n, 1));
        Rgba base = ramp_color(t);
        ImGui::PushStyleColor(ImGuiCol_Button, ui::straight_color(tool_button_fill(i, n)));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::straight_color(premultiplied(base, 0.9f)));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, ui::straight_color(base));
        ImGui::PushID(static_cast<int>(buttons[i].tool));
        bool clicked = ImGui::Button(label.c_str());
        ImGui::PopID();
        ImGui::PopStyleColor(3);
        if (clicked)
            docs_tool_clicked(buttons[i].tool, ctx, doc_inputs, doc_jobs, pdf);
    }
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    ui::pop_font();
}

void docs_tool_clicked(DocTool tool, const RepaintHandle& ctx, std::vector<fs::path>& doc_inputs,
                       const Shared<DocJobList>& doc_jobs, std::unique_ptr<PdfViewer>& pdf) {
    if (tool_form(tool) == ToolForm::Viewer) {
        if (const std::filesystem::path* path = first_pdf_input(doc_inputs))
            pdf = open_pdf_view(*path, static_cast<ViewerMode>(tool - 14), ctx);
    } else {
        start_doc_jobs(plan_doc_jobs(tool, doc_inputs), doc_jobs, ctx);
    }
    // Last, because both branches above still read the list. It also runs when a viewer tool found
    // no PDF, in which case the open viewer stays as it was.
    doc_inputs.clear();
}

} // namespace orvi
