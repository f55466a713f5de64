#pragma once
// The expanded island's content: the top bar and the current tab.

#include "media/now_playing.h"

#include <optional>

namespace orvi {

struct App;

// Draws the top bar, the divider and the scrolling tab panel into the current ImGui window,
// which the pill painting has sized to the content area. The panel's opacity is the style alpha
// (ImGuiStyleVar_Alpha) in force when it is called.
void island_expanded_content(App &app, const std::optional<NowPlaying> &now_playing, double t);

// The current tab's blocks, in their order and frames, inside the scroll area.
void island_main_panel(App &app, const std::optional<NowPlaying> &now_playing, double t);

} // namespace orvi
