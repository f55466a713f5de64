#pragma once
// The expanded island's content: the top bar and the current tab.

#include "media/now_playing.h"

#include <optional>

namespace orvi {

struct App;

// Draws the top bar, the divider and the scrolling tab panel into the current ImGui window,
// which the pill painting has sized to the content area.
void island_expanded_content(App& app, const std::optional<NowPlaying>& now_playing, double t);

} // namespace orvi
