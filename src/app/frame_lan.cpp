#include "app/frame_lan.h"

namespace orvi {

// Placeholder until the LAN core lands.
void take_lan_reports(App&, double) {}

} // namespace orvi
