#pragma once
// Discovery: every copy announces "ORVI2|id|name|port" by UDP broadcast every 3 s, answers a new
// peer's announcement by unicast at once, and forgets a peer 12 s after its last announcement.

#include "base/repaint.h"
#include "base/shared.h"
#include "net/lan_state.h"
#include "sys/sockets.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

inline constexpr std::uint16_t lan_discovery_port = 47820;
inline constexpr std::uint16_t lan_transfer_port = 47821;

struct Announcement {
    std::string device_id;
    std::string device_name; // cut to 40 characters
    std::uint16_t port = lan_transfer_port;
};

std::string announcement_text(std::string_view device_id, std::string_view device_name);
// Null for a datagram that is not an announcement of another machine.
std::optional<Announcement> parse_announcement(std::string_view bytes, std::string_view own_id);
// Decimal 0 … 65,535 with one optional leading '+', nothing else.
std::optional<std::uint16_t> parse_port(std::string_view text);

// Thread body; never returns.
void lan_discovery(std::string device_id, std::string device_name, sys::UdpSocket socket,
                   Shared<LanState> state, RepaintHandle repaint);

// One peer as the send tab lists it.
struct PeerEntry {
    std::string device_id;
    Peer peer;
};

// Peers heard less than 12 s before `now`, sorted by name.
std::vector<PeerEntry> peers_shown(const LanState &state, std::chrono::steady_clock::time_point now);
// Stable, by the names' bytes compared unsigned.
void sort_peers_by_name(std::vector<PeerEntry> &peers);

} // namespace orvi
