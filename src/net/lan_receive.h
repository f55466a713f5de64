#pragma once
// The receiving side of the LAN conversation: one thread per connection; texts go straight into
// the events, file batches wait as offers for the user and land in the received-files folder.

#include "base/repaint.h"
#include "base/shared.h"
#include "net/lan_state.h"
#include "net/lan_timings.h"
#include "net/line_reader.h"
#include "sys/sockets.h"
#include "sys/unnamed_file.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvi {

inline constexpr const char *bad_size_text = "bad size";

struct ReceiveOptions {
    std::optional<std::filesystem::path> folder; // the received-files folder when none
    LanTimings timings;
    // How received files stay out of sight until complete; part files only for tests of the
    // file systems that have nothing else.
    sys::Hiding hiding = sys::Hiding::Unnamed;
};

// First path component of an entry → where it landed in the received-files folder.
using TopLevelMap = std::map<std::string, std::filesystem::path>;

// Thread body; never returns.
void lan_accept_loop(sys::TcpListener listener, Shared<LanState> state, RepaintHandle repaint);
void lan_accept_loop_for_testing(sys::TcpListener listener, Shared<LanState> state, RepaintHandle repaint,
                                 ReceiveOptions options);

// Thread body for one accepted connection.
void lan_handle_incoming(sys::TcpStream stream, Shared<LanState> state, RepaintHandle repaint);
void lan_handle_incoming_for_testing(sys::TcpStream stream, Shared<LanState> state, RepaintHandle repaint,
                                     const ReceiveOptions &options);

// Reads `count` entries with their bytes into `folder`. Fails, before writing anything for it, on
// an entry whose path is not plain or whose size passes what is left of `announced_total`.
IoResult<void> receive_lan_batch(LineReader &reader, std::uint64_t count, const std::filesystem::path &folder,
                                 TopLevelMap &top_level, Shared<LanState> &state, std::uint64_t transfer_id,
                                 const RepaintHandle &repaint, std::uint64_t &bytes,
                                 std::uint64_t announced_total, sys::Hiding hiding = sys::Hiding::Unnamed);

// The user's answer to the offer with this id; nothing when it is gone. Called under the lock.
void resolve_offer(std::vector<IncomingOffer> &offers, std::uint64_t transfer_id, bool accept);

} // namespace orvi
