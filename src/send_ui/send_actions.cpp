/*
 * Turns clicks into work on the LAN: it takes the staged files or the typed text out of the user
 * interface, starts a send on a detached thread, or records the answer to an offer. File sends
 * first get a row in the shared state, and the row's id goes to the thread with the files. The
 * lock is held only for short reads and updates, never while files are listed.
 */
#include "send_ui/send_actions.h"

#include "net/lan_receive.h"

#include <thread>
#include <utility>

namespace orvi {

namespace fs = std::filesystem;

std::optional<PlannedBatch> plan_file_batch(const std::vector<fs::path>& staged) {
    PlannedBatch batch;
    // A path without a parent, such as a bare file name, is listed against an empty base.
    for (const auto& path : staged)
        collect_send_files(path, path.has_parent_path() ? path.parent_path() : fs::path(), batch.items);
    if (batch.items.empty())
        return std::nullopt;
    for (const auto& item : batch.items)
        batch.total += item.size;
    batch.label = batch_label(staged);
    return batch;
}

std::uint64_t add_outgoing_row(LanState& state, const std::string& peer_name, const PlannedBatch& batch) {
    // The counter is raised before use and under the caller's lock, so two rows made here cannot
    // get the same id.
    std::uint64_t id = ++state.last_id;
    Transfer row;
    row.peer = peer_name;
    row.label = batch.label;
    row.transfer_id = id;
    row.total = batch.total;
    row.outgoing = true;
    row.status = TransferStatus::Connecting;
    // Newest first is an order others rely on: copy_lan_tab shows just the first rows of this
    // list.
    state.transfers.insert(state.transfers.begin(), std::move(row));
    return id;
}

void peer_tile_clicked(const PeerView& peer, std::vector<fs::path>& send_files, std::string& send_text,
                       const Shared<LanState>& lan, const RepaintHandle& ctx) {
    if (!has_something_to_send(send_files, send_text))
        return;
    sys::SocketAddress address{peer.peer.ip, peer.peer.port};
    const std::string& peer_name = peer.peer.device_name;
    if (!send_files.empty()) {
        // The staged paths are taken at the click, even when the listing then finds nothing.
        std::vector<fs::path> staged = std::exchange(send_files, {});
        std::optional<PlannedBatch> batch = plan_file_batch(staged);
        if (!batch)
            return;
        std::uint64_t id = 0;
        std::string own_name;
        {
            // The row is added before the thread starts, so its id already stands for a row when
            // the send begins. The scope ends the lock before the thread is made.
            auto state = lan.lock();
            id = add_outgoing_row(*state, peer_name, *batch);
            own_name = state->device_name;
        }
        // std::thread stores its own copies of the arguments, or takes over the moved ones, so the
        // detached thread does not depend on the peer view or the panel's strings.
        std::thread(lan_send_files, std::move(own_name), std::move(batch->items), std::move(batch->label),
                    peer_name, address, lan, ctx, id, batch->total)
            .detach();
        return;
    }
    std::string text = std::exchange(send_text, {});
    // The temporary lock ends with this statement, once the name is copied. Unlike a file batch, a
    // text gets no transfer row here.
    std::string own_name = lan.lock()->device_name;
    std::thread(lan_send_text, std::move(own_name), std::move(text), peer_name, address, lan, ctx).detach();
}

void answer_offer(const Shared<LanState>& lan, std::uint64_t transfer_id, bool accept) {
    auto state = lan.lock();
    resolve_offer(state->offers, transfer_id, accept);
}

} // namespace orvi
