#include "app/main_panel.h"

namespace orvi {

// Placeholder until the panels land.
void island_expanded_content(App&, const std::optional<NowPlaying>&, double) {}

} // namespace orvi
