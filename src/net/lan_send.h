#pragma once
// The sending side of the LAN conversation: a file batch or a text, each on its own thread.

#include "base/repaint.h"
#include "base/shared.h"
#include "net/lan_state.h"
#include "net/lan_timings.h"
#include "sys/sockets.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvi {

struct SendItem {
    std::filesystem::path full_path;
    std::string rel;        // its path inside the batch, components joined with '/'
    std::uint64_t size = 0; // exactly this many bytes are sent
};

// Appends every file at `path` (a file, or everything below a folder), with `rel` relative to base.
void collect_send_files(const std::filesystem::path &path, const std::filesystem::path &base,
                        std::vector<SendItem> &items);

// Thread body: reports through the row `transfer_id` and one LanEvent.
void lan_send_files(std::string device_name, std::vector<SendItem> items, std::string label,
                    std::string peer_name, sys::SocketAddress peer, Shared<LanState> state,
                    RepaintHandle repaint, std::uint64_t transfer_id, std::uint64_t total);
// Thread body: reports through one LanEvent.
void lan_send_text(std::string device_name, std::string text, std::string peer_name, sys::SocketAddress peer,
                   Shared<LanState> state, RepaintHandle repaint);

void lan_send_files_for_testing(std::string device_name, std::vector<SendItem> items, std::string label,
                                std::string peer_name, sys::SocketAddress peer, Shared<LanState> state,
                                RepaintHandle repaint, std::uint64_t transfer_id, std::uint64_t total,
                                const LanTimings &timings);
void lan_send_text_for_testing(std::string device_name, std::string text, std::string peer_name,
                               sys::SocketAddress peer, Shared<LanState> state, RepaintHandle repaint,
                               const LanTimings &timings);

} // namespace orvi
