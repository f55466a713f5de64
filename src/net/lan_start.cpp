#include "net/lan_start.h"

namespace orvi {

// Placeholder until the LAN core lands.
Shared<LanState> lan_start(ui::RepaintHandle) { return Shared<LanState>(); }

} // namespace orvi
