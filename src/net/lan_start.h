#pragma once
// Starting the LAN: identity, listener, discovery.

#include "base/repaint.h"
#include "base/shared.h"
#include "net/lan_receive.h"
#include "net/lan_state.h"

#include <cstdint>

namespace orvi {

// The shared LAN state; the accept and discovery threads run when their ports could be bound.
Shared<LanState> lan_start(RepaintHandle repaint);

struct LanStartOptions {
    std::uint16_t tcp_port = 47821;
    std::uint16_t udp_port = 47820;
    ReceiveOptions receive;
};
Shared<LanState> lan_start_for_testing(RepaintHandle repaint, const LanStartOptions &options);

} // namespace orvi
