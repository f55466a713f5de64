#include "pdfview/save_row.h"

#include <imgui.h>

namespace orvi {

// The status text; the editor adds the save and reveal buttons before it.
void save_row(PdfViewer& viewer, ui::Row& row) {
    ImVec2 size = ImGui::CalcTextSize(viewer.status_text.c_str());
    row.item_right(size.x, size.y);
    ImGui::TextUnformatted(viewer.status_text.c_str());
}

} // namespace orvi
