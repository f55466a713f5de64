#include "app/clip_panel.h"

namespace orvi {

// Placeholder until the clipboard tab lands.
void clip_filter(App&) {}
void clip_list(App&, double) {}

} // namespace orvi
