#pragma once
// The expanded island's content: the top bar, the divider and the scroll area of the current tab.

#include "media/now_playing.h"

#include <optional>

namespace orvi {

struct App;

// Draws the top bar, the divider and the scrolling tab panel into the current ImGui window,
// which the pill painting has sized to the content area. The panel's opacity is the style alpha
// (ImGuiStyleVar_Alpha) in force when it is called. The tab itself is drawn by the App's
// `panels.main_panel`; without one the scroll area stays empty.
void island_expanded_content(App& app, const std::optional<NowPlaying>& now_playing, double t);

} // namespace orvi
