#pragma once
// The one dark look shared by every window of the island.

struct ImGuiStyle;

namespace orvi {

// Overwrites the style with ImGui's dark look and the island's spacing, colours and corners.
void apply_theme(ImGuiStyle& style);

} // namespace orvi
