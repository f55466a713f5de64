#pragma once
// The main panel's tab dispatch: each tab's blocks, from the modules that own them, in their order
// and frames, inside the expanded island's scroll area.

#include "app/app.h"
#include "media/now_playing.h"

#include <optional>

namespace orvi {

// The current tab's blocks, in their order and frames, inside the scroll area.
void island_main_panel(App& app, const std::optional<NowPlaying>& now_playing, double t);

// The main panel and the document test of the tools tab's drops, as the App's frame calls them.
IslandPanels island_panels();

} // namespace orvi
