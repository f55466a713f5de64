#pragma once
// What a click in the LAN blocks starts: a file batch or a text to a peer, an answer to an offer.

#include "base/repaint.h"
#include "base/shared.h"
#include "net/lan_send.h"
#include "net/lan_state.h"
#include "send_ui/send_rules.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvi {

// A file batch ready to go: its files, its label and the sum of their sizes.
struct PlannedBatch {
    std::vector<SendItem> items;
    std::string label;
    std::uint64_t total = 0;
};

// Lists every file under the staged paths, each relative to its own parent folder; none when
// nothing is found (only empty folders, or the paths are gone).
std::optional<PlannedBatch> plan_file_batch(const std::vector<std::filesystem::path>& staged);

// Numbers a new outgoing row, puts it at the front of the transfers and returns its id. Called
// under the lock.
std::uint64_t add_outgoing_row(LanState& state, const std::string& peer_name, const PlannedBatch& batch);

// A click on a peer tile: staged files go first (the typed text stays for a later click), else a
// text that is not blank; with nothing to send the click does nothing. The send runs on a thread
// of its own.
void peer_tile_clicked(const PeerView& peer, std::vector<std::filesystem::path>& send_files,
                       std::string& send_text, const Shared<LanState>& lan, const RepaintHandle& ctx);

// "Nhận" (true) or "Từ chối" (false) for the offer with this id; nothing when its wait has ended.
void answer_offer(const Shared<LanState>& lan, std::uint64_t transfer_id, bool accept);

} // namespace orvi
