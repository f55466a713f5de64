/*
 * Accepts connections from other machines and takes each through the handshake, the hello line,
 * the user's decision and the files, on a thread of its own. Progress is shared through LanState:
 * offers, transfers and events change under its lock, and repaints are requested after it is
 * released. Within a batch, receive_entries reads lines and contents in the order sent, hands
 * small files to a BatchWriter and streams larger ones itself. receive_lan_batch stops the writer
 * and completes the list of paths made, from which converse cleans up after a failure.
 */
#include "net/lan_receive.h"

#include "base/fs_path.h"
#include "net/batch_writer.h"
#include "net/lan_identity.h"
#include "net/lan_lines.h"
#include "net/received_path.h"
#include "secure/handshake.h"
#include "sys/desktop.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <set>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

namespace orvi {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Limits progress updates to about eight a second, however fast the data arrives.
constexpr auto progress_interval = std::chrono::milliseconds(120);
constexpr std::size_t max_text_chars = 200000;
// Below this, helper threads cost more than they save.
constexpr std::uint64_t bulk_threshold = 1 << 20;

IoResult<void> send_byte(SecureWriter &writer, std::uint8_t byte) {
    if (auto ok = secure_write_all(writer, std::span(&byte, 1)); !ok)
        return ok;
    // The other side waits for this byte, so it must not stay in the writer's buffer.
    return flush_pending(writer);
}

// Works for a file as well as a whole folder. Errors are dropped so that a failed clean-up does
// not replace the error that led to it.
void remove_quietly(const fs::path &path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// Streams `size` bytes from the reader into a file that takes its name when complete (see
// land_received_file). The path it took.
IoResult<fs::path> receive_file(LineReader &reader, const fs::path &target, std::string_view free_name,
                                std::uint64_t size, sys::Hiding hiding,
                                const std::function<void(std::size_t)> &progress) {
    return land_received_file(target, free_name, hiding, [&](sys::UnnamedFile &file) -> IoResult<void> {
        if (size >= bulk_threshold) {
            // The frames are opened on helper threads; the file takes the plaintext where they opened it.
            return reader.read_bulk(size, [&](std::span<const std::uint8_t> bytes) -> IoResult<void> {
                if (auto ok = file.write_all(bytes); !ok)
                    return ok;
                progress(bytes.size());
                return {};
            });
        }
        // Written from where the frame was opened, without another copy.
        for (std::uint64_t remaining = size; remaining > 0;) {
            // A view may be shorter than asked for, so the loop counts down by what came. The
            // request is capped by what remains, which leaves the next entry line unread.
            auto view = reader.read_view(
                static_cast<std::size_t>(std::min<std::uint64_t>(remaining, max_frame_plaintext)));
            if (!view)
                return std::unexpected(view.error());
            // An empty view means that the stream ended before the announced size, so the file is
            // incomplete.
            if (view->empty())
                return std::unexpected(sys::connection_closed_text);
            if (auto ok = file.write_all(*view); !ok)
                return std::unexpected(ok.error());
            remaining -= view->size();
            progress(view->size());
        }
        return {};
    });
}

// Reads a small file's bytes whole, for a writer thread.
IoResult<std::vector<std::uint8_t>> read_whole(LineReader &reader, std::size_t size) {
    // Reserves the full size at once, so the caller has to bound it first; receive_entries does so
    // with queued_file_limit.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        // Asks for no more than is missing, because the next entry line follows directly.
        auto view = reader.read_view(size - bytes.size());
        if (!view)
            return std::unexpected(view.error());
        if (view->empty())
            return std::unexpected(sys::connection_closed_text);
        bytes.insert(bytes.end(), view->begin(), view->end());
    }
    return bytes;
}

// Names the peer by its address, as a failure can come before the hello has given a name.
void push_failure(Shared<LanState> &state, const RepaintHandle &repaint, const std::string &ip,
                  const std::string &detail) {
    {
        auto lan = state.lock();
        lan->events.push_back(LanEvent{LanEventKind::Failure, ip, detail});
    }
    repaint.request_repaint();
}

// The conversation after the handshake; an error goes to the caller's Failure event.
IoResult<void> converse(SecureChannel &channel, Shared<LanState> &state, const RepaintHandle &repaint,
                        const ReceiveOptions &options) {
    // All reading goes through this reader from here on, while the writer stays in the channel for
    // the answers.
    LineReader reader(std::move(channel.reader));
    auto line = reader.read_line(max_line_bytes);
    if (!line)
        return std::unexpected(line.error());
    auto hello = parse_hello(*line);
    if (!hello)
        return invalid_data_error(hello.error());
    std::string name = first_chars(hello->from, 40);

    // A text is delivered without an offer. Every other kind is treated as a batch of files.
    if (hello->kind == "text") {
        {
            auto lan = state.lock();
            lan->events.push_back(
                LanEvent{LanEventKind::TextReceived, name, first_chars(hello->text, max_text_chars)});
        }
        repaint.request_repaint();
        // Sent after the event is queued, so the sender's confirmation means that the text has
        // been handed over.
        return send_byte(channel.writer, 0x01);
    }

    // Carries the user's answer: the sending end goes into the offer, where resolve_offer finds
    // it, and this thread waits at the receiving end.
    auto decision = make_channel<bool>();
    std::uint64_t id = 0;
    {
        auto lan = state.lock();
        // Incremented under the lock, so two conversations at the same time cannot get the same
        // id.
        id = ++lan->last_id;
        lan->offers.push_back(IncomingOffer{std::move(decision.sender), name, hello->label,
                                            channel.verify_code, id, hello->total});
    }
    repaint.request_repaint();
    // The lock is not held during the wait; otherwise nobody could reach the offer to answer it.
    auto answer = decision.receiver.recv_for(options.timings.offer_wait);
    // Anything but a received true counts as a refusal, including a wait that ran out.
    bool accept = answer.status == RecvStatus::Value && *answer.value;
    {
        auto lan = state.lock();
        // Needed after a timeout, when the offer is still listed. After an answer resolve_offer
        // has already removed it, and nothing matches.
        std::erase_if(lan->offers, [&](const IncomingOffer &offer) { return offer.transfer_id == id; });
    }
    if (auto ok = send_byte(channel.writer, accept ? 0x01 : 0x00); !ok)
        return ok;
    // A refusal is a normal end, so it returns success and raises no Failure event.
    if (!accept) {
        repaint.request_repaint();
        return {};
    }

    fs::path folder = options.folder ? *options.folder : sys::received_files_dir();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return std::unexpected(ec.message());
    {
        auto lan = state.lock();
        // Placed in front, so the newest transfer comes first.
        lan->transfers.insert(lan->transfers.begin(),
                              Transfer{name, hello->label, channel.verify_code, folder, id, 0, hello->total,
                                       false, TransferStatus::Transferring});
    }
    repaint.request_repaint();

    TopLevelMap top_level;
    std::uint64_t bytes = 0;
    auto received = receive_lan_batch(reader, hello->count, folder, top_level, state, id, repaint, bytes,
                                      hello->total, options.hiding);
    if (!received) {
        // The list holds the paths this batch took, which can differ from the names sent, so the
        // stored path is removed and not the key.
        for (const auto &[first, path] : top_level)
            remove_quietly(path);
        {
            auto lan = state.lock();
            // Looked up by id each time: other threads can insert rows between two locks, which
            // would invalidate a kept pointer, and the row may be gone.
            if (Transfer *row = find_transfer(*lan, id))
                row->status = TransferStatus::Failed;
        }
        return received;
    }
    {
        auto lan = state.lock();
        if (Transfer *row = find_transfer(*lan, id)) {
            // Progress updates are spaced out and can miss the last bytes, so the final count is
            // set here.
            row->bytes_done = bytes;
            row->status = TransferStatus::Done;
        }
        lan->events.push_back(LanEvent{LanEventKind::FilesReceived, name, hello->label});
    }
    repaint.request_repaint();
    return {};
}

} // namespace

namespace {

IoResult<void> receive_entries(LineReader &reader, std::uint64_t count, const fs::path &folder,
                               TopLevelMap &top_level, BatchWriter &writer, sys::Hiding hiding,
                               std::uint64_t announced_total,
                               const std::function<void(std::size_t)> &progress) {
    // What is left of the offered total. With 100 offered, entries of 60 and 30 leave 10, and a
    // third of 20 is refused. Comparing before subtracting also keeps the unsigned value from
    // wrapping.
    std::uint64_t announced_left = announced_total;
    fs::path made_dir;
    // Top-level names of files still with a writer: the path each takes is known once it is written.
    std::set<std::string> landing;
    // Waits for the queued files and moves the paths they took into top_level. That happens even
    // if a write failed, so the clean-up knows the files that did land.
    auto settle = [&]() -> IoResult<void> {
        auto drained = writer.drain();
        for (auto &[first, path] : writer.take_landed())
            top_level.emplace(std::move(first), std::move(path));
        landing.clear();
        return drained;
    };
    for (std::uint64_t i = 0; i < count; ++i) {
        // Each entry line is followed directly by that file's contents, so every path that
        // continues the loop must have read exactly entry->size bytes.
        auto line = reader.read_line(max_line_bytes);
        if (!line)
            return std::unexpected(line.error());
        auto entry = parse_entry(*line);
        if (!entry)
            return invalid_data_error(entry.error());
        auto components = sanitise_rel(entry->rel);
        if (!components)
            return invalid_data_error(components.error());
        // A batch never takes more room than its offer told the user.
        if (entry->size > announced_left)
            return invalid_data_error(bad_size_text);
        announced_left -= entry->size;

        const std::string &first = components->front();
        // A second entry with this first name needs the path the earlier file really took, which
        // is unknown until its writer is done. For "a.txt" sent twice, the second waits here and
        // then finds the first one's path below.
        if (landing.contains(first))
            if (auto settled = settle(); !settled)
                return settled;
        auto known = top_level.find(first);
        fs::path target;
        std::string free_name;
        if (known != top_level.end()) {
            // Keeps a folder together: "photos/a.jpg" claims a path for "photos", and
            // "photos/b.jpg" goes to the same one even if it got another name.
            target = known->second;
        } else if (components->size() > 1) {
            auto claimed = claim_top_level(folder, first, true);
            if (!claimed)
                return std::unexpected(claimed.error());
            target = *claimed;
            // Recorded before anything is written into it, so a batch that fails on its first file
            // still has this folder removed.
            top_level.emplace(first, target);
        } else {
            // A file at the top gets its free name when it is complete: no placeholder meanwhile.
            auto top = join_plain_names(folder, std::span(*components).first(1));
            if (!top)
                return invalid_data_error(top.error());
            target = *top;
            // A non-empty free_name marks a new file at the top, whose final path is known when it
            // lands; in the other cases it stays empty and the target is fixed.
            free_name = first;
        }
        // Adds the components after the first; a name at the top has none.
        auto joined = join_plain_names(target, std::span(*components).subspan(1));
        if (!joined)
            return invalid_data_error(joined.error());
        target = std::move(*joined);
        // Nothing is opened outside the batch's folder, whatever the names turned into.
        if (!lies_inside(folder, target))
            return invalid_data_error(bad_path_text);

        std::error_code ec;
        // Files of one folder come one after another: its folder is made once.
        if (target.parent_path() != made_dir) {
            // Also creates the levels in between, and an existing folder is no error.
            fs::create_directories(target.parent_path(), ec);
            if (ec)
                return std::unexpected(ec.message());
            made_dir = target.parent_path();
        }
        if (entry->size <= queued_file_limit) {
            auto bytes = read_whole(reader, static_cast<std::size_t>(entry->size));
            if (!bytes)
                return std::unexpected(bytes.error());
            // Has to come before free_name is moved into the queued file.
            if (!free_name.empty())
                landing.insert(free_name);
            QueuedFile queued{std::move(target), std::move(free_name), std::move(*bytes)};
            if (auto pushed = writer.push(std::move(queued)); !pushed)
                return pushed;
            // Adds nothing, since the writer counts queued files itself, but gives the display a
            // chance to be refreshed during a run of small files.
            progress(0);
            continue;
        }
        // A larger file is streamed here, after the queued ones: a path sent twice keeps its order.
        if (auto settled = settle(); !settled)
            return settled;
        auto landed = receive_file(reader, target, free_name, entry->size, hiding, progress);
        if (!landed)
            return std::unexpected(landed.error());
        // Files with a fixed target are covered by the entry their first component already has.
        if (!free_name.empty())
            top_level.emplace(first, *landed);
    }
    // Success is reported once the last queued file is written, so a late write error still fails
    // the batch. A count of zero comes straight here.
    return settle();
}

} // namespace

IoResult<void> receive_lan_batch(LineReader &reader, std::uint64_t count, const fs::path &folder,
                                 TopLevelMap &top_level, Shared<LanState> &state, std::uint64_t transfer_id,
                                 const RepaintHandle &repaint, std::uint64_t &bytes,
                                 std::uint64_t announced_total, sys::Hiding hiding) {
    auto last_progress = Clock::now();
    BatchWriter writer(hiding);
    std::uint64_t streamed = 0;
    auto progress = [&](std::size_t n) {
        // Covers the streamed files; adding the writer's own count gives the total for both ways.
        streamed += n;
        if (Clock::now() - last_progress > progress_interval) {
            last_progress = Clock::now();
            bytes = streamed + writer.bytes_written();
            {
                auto lan = state.lock();
                if (Transfer *row = find_transfer(*lan, transfer_id))
                    row->bytes_done = bytes;
            }
            repaint.request_repaint();
        }
    };
    auto received =
        receive_entries(reader, count, folder, top_level, writer, hiding, announced_total, progress);
    // On a failure the writers stop before the caller removes what the batch made, and the files
    // at the top that they named are on its list.
    writer.stop();
    // An entry that fails returns without settling, so files written since the last settle are
    // collected here.
    for (auto &[first, path] : writer.take_landed())
        top_level.emplace(std::move(first), std::move(path));
    bytes = streamed + writer.bytes_written();
    return received;
}

void lan_handle_incoming_for_testing(sys::TcpStream stream, Shared<LanState> state, RepaintHandle repaint,
                                     const ReceiveOptions &options) {
    auto peer = stream.peer_address();
    std::string ip = peer ? sys::ip_to_text(peer->ip) : std::string();
    // Set before the handshake, so a peer that connects and then stays silent cannot hold this
    // thread there either.
    if (auto ok = stream.set_read_timeout(options.timings.silent_sender); !ok)
        return;
    auto channel = lan_handshake(std::move(stream), false);
    if (!channel) {
        push_failure(state, repaint, ip, channel.error());
        return;
    }
    if (auto done = converse(*channel, state, repaint, options); !done)
        push_failure(state, repaint, ip, done.error());
}

void lan_handle_incoming(sys::TcpStream stream, Shared<LanState> state, RepaintHandle repaint) {
    lan_handle_incoming_for_testing(std::move(stream), std::move(state), std::move(repaint),
                                    ReceiveOptions{});
}

void lan_accept_loop_for_testing(sys::TcpListener listener, Shared<LanState> state, RepaintHandle repaint,
                                 ReceiveOptions options) {
    // Part files (of file systems without unnamed files) that a killed receive left behind would
    // stay for ever: receiving starts by clearing those of earlier runs (a part file of this run is
    // written later than now).
    remove_stale_part_files(options.folder ? *options.folder : sys::received_files_dir(),
                            fs::file_time_type::clock::now());
    while (true) {
        auto stream = listener.accept();
        if (!stream) {
            // Errors such as running out of descriptors persist for a while; do not spin on them.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // Runs apart from the loop, because a conversation can wait long for the user. It is
        // detached, so it works on its own copies of the handles and options.
        std::thread(lan_handle_incoming_for_testing, std::move(*stream), std::as_const(state), repaint,
                    options)
            .detach();
    }
}

void lan_accept_loop(sys::TcpListener listener, Shared<LanState> state, RepaintHandle repaint) {
    lan_accept_loop_for_testing(std::move(listener), std::move(state), std::move(repaint), ReceiveOptions{});
}

// The list belongs to the shared state, so the caller must hold its lock. An id that is no longer
// listed, because it was answered or timed out, changes nothing.
void resolve_offer(std::vector<IncomingOffer> &offers, std::uint64_t transfer_id, bool accept) {
    auto it = std::find_if(offers.begin(), offers.end(),
                           [&](const IncomingOffer &offer) { return offer.transfer_id == transfer_id; });
    if (it == offers.end())
        return;
    // Taken out first, as erasing the offer destroys the sender along with it.
    Sender<bool> decision = std::move(it->decision);
    offers.erase(it);
    (void)decision.send(accept);
}

} // namespace orvi
