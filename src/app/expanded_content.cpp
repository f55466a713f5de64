#include "app/expanded_content.h"

#include "app/app.h"
#include "app/top_bar.h"
#include "ui/frames.h"
#include "ui/layout.h"

#include <imgui.h>

namespace orvi {

void island_expanded_content(App& app, const std::optional<NowPlaying>& now_playing, double t) {
    top_bar(app.pinned, app.tab);
    ui::space(4);
    ImVec2 min = ImGui::GetCursorScreenPos();
    float width = ui::available_width();
    ImGui::GetWindowDrawList()->AddRectFilled(min, ImVec2(min.x + width, min.y + 1),
                                              ui::draw_color(ui::Color{14, 14, 14, 14}));
    ui::space(1 + 6);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    // Size (0, 0): the scroll area takes all the remaining space, whatever its content. One area
    // per tab: a shared one would open a short tab at the offset and scrollbar a long tab was
    // left at, and the frames drawn after a click do not always reach the next layout.
    ImGui::PushID(app.tab);
    if (ImGui::BeginChild("##island_panel", ImVec2(0, 0), false, ImGuiWindowFlags_NoBackground) &&
        app.panels.main_panel)
        app.panels.main_panel(app, now_playing, t);
    ImGui::EndChild();
    ImGui::PopID();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

} // namespace orvi
