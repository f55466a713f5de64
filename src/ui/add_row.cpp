#include "ui/add_row.h"

#include "ui/layout.h"
#include "ui/widgets.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

namespace orvi {

void add_row(const AddRowLabels& labels, std::string& input, bool (*takes)(std::string_view),
             const std::function<bool()>& submit) {
    ImGui::PushID(labels.scope);
    ImGuiStorage* storage = ImGui::GetStateStorage();
    ImGuiID refocus = ImGui::GetID("refocus");
    if (storage->GetBool(refocus)) {
        storage->SetBool(refocus, false);
        ImGui::SetKeyboardFocusHere(0);
    }
    ImGui::SetNextItemWidth(std::max(1.0f, ui::available_width() - 64));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, 7));
    bool entered = false;
    {
        // The field's outline shows the hover; its text keeps its colour.
        ui::HoverLook look(ImGui::GetID(labels.field), ui::Foreground::Keep);
        entered =
            ImGui::InputTextWithHint(labels.field, labels.hint, &input, ImGuiInputTextFlags_EnterReturnsTrue);
    }
    ImGui::PopStyleVar();
    // Enter ends the editing in ImGui: a to-be-submitted text keeps the field focused.
    if (entered && takes(input))
        ImGui::SetKeyboardFocusHere(-1);
    ImGui::SameLine();
    bool clicked = ui::button("Thêm");
    // After a click the button holds the focus: the field asks for it back at the next frame.
    if ((entered || clicked) && submit() && clicked)
        storage->SetBool(refocus, true);
    ImGui::PopID();
}

} // namespace orvi
