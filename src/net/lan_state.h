#pragma once
// The shared LAN state: every LAN thread and the UI meet here, behind the one mutex of its
// Shared<LanState> handle, and nobody holds that lock across network or disk operations.

#include "base/channel.h"
#include "sys/sockets.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvi {

// A machine heard recently; the map key is its device id.
struct Peer {
    std::string device_name; // the announced name, cut to 40 characters
    std::chrono::steady_clock::time_point last_seen;
    std::uint16_t port = 47821;
    sys::IpAddress ip; // the source address of the last announcement
};

enum class TransferStatus : std::uint8_t {
    Connecting = 0,
    Transferring = 1,
    Done = 2,
    Refused = 3,
    Failed = 4
};

struct Transfer {
    std::string peer{};
    std::string label{};
    std::string verify_code{};                       // empty in an outgoing row until its handshake ended
    std::optional<std::filesystem::path> save_dir{}; // incoming rows only
    std::uint64_t transfer_id = 0;
    std::uint64_t bytes_done = 0;
    std::uint64_t total = 0;
    bool outgoing = false;
    TransferStatus status = TransferStatus::Connecting;
};

enum class LanEventKind : std::uint8_t { TextReceived = 0, FilesReceived = 1, Delivered = 2, Failure = 3 };

struct LanEvent {
    LanEventKind kind = LanEventKind::Failure;
    std::string peer;
    std::string detail;
};

// A file offer waiting for the user; answered through resolve_offer.
struct IncomingOffer {
    Sender<bool> decision; // true accepts; the waiting receiver thread holds the other end
    std::string peer;
    std::string label;
    std::string verify_code;
    std::uint64_t transfer_id = 0;
    std::uint64_t total = 0;
};

struct LanState {
    std::string device_name;
    std::vector<Transfer> transfers;   // newest first, never removed
    std::vector<IncomingOffer> offers; // oldest first
    std::vector<LanEvent> events;      // oldest first; the frame takes them all
    std::unordered_map<std::string, Peer> peers;
    std::uint64_t last_id = 0; // shared by outgoing transfers and incoming offers
    bool listening = false;
};

// The row with this id, or null.
inline Transfer *find_transfer(LanState &state, std::uint64_t transfer_id) {
    for (auto &row : state.transfers)
        if (row.transfer_id == transfer_id)
            return &row;
    return nullptr;
}

} // namespace orvi
