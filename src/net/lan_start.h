#pragma once
// Starting the LAN: identity, listener, discovery.

#include "base/shared.h"
#include "net/lan_state.h"
#include "ui/repaint.h"

namespace orvi {

// The shared LAN state; the accept and discovery threads run when their ports could be bound.
Shared<LanState> lan_start(ui::RepaintHandle repaint);

} // namespace orvi
