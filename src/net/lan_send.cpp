/*
 * Sends a batch of files or one text to a peer over a sealed channel and records the outcome in
 * the shared LanState. Both kinds connect, shake hands, write a hello, flush it and wait for a
 * one-byte answer; an accepted batch then writes an entry line and exactly the announced number of
 * bytes for each item. The state lock is not held during network work, only while a row changes or
 * the closing event is added. collect_send_files builds the item list beforehand from a path on
 * disk.
 */
#include "net/lan_send.h"

#include "base/fs_path.h"
#include "net/lan_lines.h"
#include "net/line_reader.h"
#include "secure/handshake.h"
#include "secure/seal_pipeline.h"
#include "sys/files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>

namespace orvi {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto progress_interval = std::chrono::milliseconds(120);
// Below this, helper threads cost more than they save.
constexpr std::uint64_t bulk_threshold = 1 << 20;

// Gives the part of path below base in UTF-8: "/a/b/c/d.txt" with base "/a/b" becomes "c/d.txt".
// When base is empty or no prefix, p goes back to the start and the whole path is used.
std::string relative_text(const fs::path &path, const fs::path &base) {
    // Component-wise prefix test, so "/a/bc" is not taken as inside "/a/b".
    auto p = path.begin();
    bool inside = !base.empty();
    for (auto b = base.begin(); inside && b != base.end(); ++b, ++p)
        inside = p != path.end() && *p == *b;
    if (!inside)
        p = path.begin();
    std::string rel;
    for (; p != path.end(); ++p) {
        if (p->empty())
            continue;
        if (!rel.empty())
            rel += '/';
        rel += path_to_utf8(*p);
    }
    return rel;
}

IoResult<std::uint8_t> read_answer(SecureReader &reader) {
    std::uint8_t byte = 0;
    auto n = secure_read(reader, std::span(&byte, 1));
    if (!n)
        return std::unexpected(n.error());
    // Zero bytes means the stream ended before the peer answered. It has to become an error, or
    // the initial 0 in `byte` would pass for a refusal.
    if (*n == 0)
        return std::unexpected(sys::connection_closed_text);
    return byte;
}

// The row is looked up anew under the lock for each change: find_transfer points into a vector
// whose rows move when one is added, so the pointer must not outlive the lock.
void update_row(Shared<LanState> &state, std::uint64_t id, auto &&change) {
    auto lan = state.lock();
    if (Transfer *row = find_transfer(*lan, id))
        change(*row);
}

// Where the bytes of a file go: straight through the writer, or through a sealing pipeline.
// `room` gives space to read into, `take` tells how much of it now holds file bytes.
template <typename Room, typename Take>
IoResult<void> copy_file(const SendItem &item, std::uint64_t &remaining, Room room, Take take,
                         const std::function<void(std::size_t)> &progress) {
    auto file = sys::open_for_reading(item.full_path);
    if (!file)
        return std::unexpected(file.error());
    while (remaining > 0) {
        auto dest = room();
        if (!dest)
            return std::unexpected(dest.error());
        // The cap keeps a file that grew since it was listed to its announced size. The minimum is
        // taken in 64 bits before narrowing, so a large remainder is not cut where size_t is
        // smaller.
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, dest->size()));
        auto got = file->read_some(dest->first(want));
        if (!got)
            return std::unexpected(got.error());
        // End of file before the announced size: an item listed with 100 bytes that now holds 60
        // leaves here with `remaining` at 40, and the next loop sends 40 zeros.
        if (*got == 0)
            break;
        if (auto ok = take(*got); !ok)
            return ok;
        progress(*got);
    }
    // A file that shrank since it was listed still fills its announced length.
    while (remaining > 0) {
        auto dest = room();
        if (!dest)
            return std::unexpected(dest.error());
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, dest->size()));
        std::memset(dest->data(), 0, n);
        if (auto ok = take(n); !ok)
            return ok;
        remaining -= n;
    }
    return {};
}

// Streams `size` bytes of the file (zeros past a shortened end) into the sealed stream.
IoResult<void> send_file_bytes(SecureWriter &writer, const SendItem &item,
                               std::uint64_t &sent, Clock::time_point &last_progress, Shared<LanState> &state,
                               const RepaintHandle &repaint, std::uint64_t transfer_id) {
    std::uint64_t remaining = item.size;
    // copy_file relies on this call to lower `remaining` for bytes read from the file.
    // last_progress belongs to the whole batch, so a run of small files does not take the lock and
    // repaint once per file.
    auto progress = [&](std::size_t n) {
        remaining -= n;
        sent += n;
        if (Clock::now() - last_progress > progress_interval) {
            last_progress = Clock::now();
            update_row(state, transfer_id, [&](Transfer &row) { row.bytes_done = sent; });
            repaint.request_repaint();
        }
    };
    if (item.size >= bulk_threshold) {
        // The file is read straight into frame slots that helper threads seal and send.
        SealPipeline pipeline(writer);
        auto room = [&] { return pipeline.buffer(); };
        auto take = [&](std::size_t n) -> IoResult<void> {
            pipeline.commit(n);
            return {};
        };
        if (auto ok = copy_file(item, remaining, room, take, progress); !ok)
            return ok;
        // The next entry line goes out through the same writer, so the pipeline has to be finished
        // before control returns to run_batch.
        return pipeline.finish();
    }
    // Read straight into the frame being gathered: small files share frames without a copy.
    auto room = [&] { return secure_write_room(writer); };
    auto take = [&](std::size_t n) { return secure_write_commit(writer, n); };
    // A failed read leaves room handed out with no matching take; committing 0 tells the writer
    // that none of it holds file bytes. The copy error is the one reported.
    if (auto ok = copy_file(item, remaining, room, take, progress); !ok) {
        (void)secure_write_commit(writer, 0);
        return ok;
    }
    return {};
}

enum class BatchEnd { Done, Refused };

IoResult<BatchEnd> run_batch(const std::string &device_name, const std::vector<SendItem> &items,
                             const std::string &label, const sys::SocketAddress &peer,
                             Shared<LanState> &state, const RepaintHandle &repaint,
                             std::uint64_t transfer_id, std::uint64_t total, const LanTimings &timings) {
    auto stream = sys::TcpStream::connect(peer, timings.connect);
    if (!stream)
        return std::unexpected(stream.error());
    // Set before the stream moves into the handshake, so it limits those reads too. The default 70
    // s outlasts the 60 s for which a receiver waits for its user.
    if (auto ok = stream->set_read_timeout(timings.files_answer); !ok)
        return std::unexpected(ok.error());
    auto channel = lan_handshake(std::move(*stream), true);
    if (!channel)
        return std::unexpected(channel.error());
    update_row(state, transfer_id, [&](Transfer &row) { row.verify_code = channel->verify_code; });
    repaint.request_repaint();

    // `total` has to cover the sum of the item sizes, because receive_lan_batch fails on an entry
    // larger than what is left of it: with a total of 300 and a first entry of 100, a second of
    // 250 exceeds the remaining 200.
    Hello hello{device_name, "files", "", items.size(), total, label};
    if (auto ok = write_hello_line(channel->writer, hello); !ok)
        return std::unexpected(ok.error());
    // Without the flush the hello could stay in the frame being gathered, and read_answer would
    // wait for a reply to something never sent.
    if (auto ok = flush_pending(channel->writer); !ok)
        return std::unexpected(ok.error());
    auto answer = read_answer(channel->reader);
    if (!answer)
        return std::unexpected(answer.error());
    if (*answer != 0x01)
        return BatchEnd::Refused;

    update_row(state, transfer_id, [](Transfer &row) { row.status = TransferStatus::Transferring; });
    repaint.request_repaint();
    auto last_progress = Clock::now();
    std::uint64_t sent = 0;
    for (const auto &item : items) {
        if (auto ok = write_entry_line(channel->writer, Entry{item.rel, item.size}); !ok)
            return std::unexpected(ok.error());
        if (auto ok = send_file_bytes(channel->writer, item, sent, last_progress, state, repaint,
                                      transfer_id);
            !ok)
            return std::unexpected(ok.error());
    }
    // Small files and entry lines share frames, so the last ones may still be unsent here. No
    // further answer is read: Done means written out, not confirmed by the peer.
    if (auto ok = flush_pending(channel->writer); !ok)
        return std::unexpected(ok.error());
    return BatchEnd::Done;
}

IoResult<void> run_text(const std::string &device_name, const std::string &text,
                        const sys::SocketAddress &peer, const LanTimings &timings) {
    auto stream = sys::TcpStream::connect(peer, timings.connect);
    if (!stream)
        return std::unexpected(stream.error());
    if (auto ok = stream->set_read_timeout(timings.text_answer); !ok)
        return std::unexpected(ok.error());
    auto channel = lan_handshake(std::move(*stream), true);
    if (!channel)
        return std::unexpected(channel.error());
    if (auto ok = write_hello_line(channel->writer, Hello{device_name, "text", text, 0, 0, ""}); !ok)
        return ok;
    if (auto ok = flush_pending(channel->writer); !ok)
        return ok;
    // The value of the byte is not looked at; its arrival counts as delivery, and a closed or
    // silent connection is the failure.
    auto answer = read_answer(channel->reader);
    if (!answer)
        return std::unexpected(answer.error());
    return {};
}

} // namespace

namespace {

// `ancestors` holds the folders being listed above this path, resolved: a link back to one of
// them would otherwise list the same files again at every level.
void collect_below(const fs::path &path, const fs::path &base, std::vector<SendItem> &items,
                   std::vector<fs::path> &ancestors) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        // is_directory follows links, so only the resolved path shows whether a folder is already
        // being listed. If a/loop links to a, its canonical path is that of a, which is in
        // `ancestors`, and nothing is added.
        fs::path resolved = fs::canonical(path, ec);
        if (ec || std::find(ancestors.begin(), ancestors.end(), resolved) != ancestors.end())
            return;
        fs::directory_iterator it(path, ec);
        if (ec)
            return;
        ancestors.push_back(resolved);
        for (fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec)
                break;
            collect_below(it->path(), base, items, ancestors);
        }
        // Popping keeps only the open chain: two sibling links to one folder are both listed,
        // since neither lies above the other.
        ancestors.pop_back();
        return;
    }
    auto size = fs::file_size(path, ec);
    if (ec)
        return;
    items.push_back(SendItem{path, relative_text(path, base), static_cast<std::uint64_t>(size)});
}

} // namespace

void collect_send_files(const fs::path &path, const fs::path &base, std::vector<SendItem> &items) {
    std::vector<fs::path> ancestors;
    collect_below(path, base, items, ancestors);
}

void lan_send_files_for_testing(std::string device_name, std::vector<SendItem> items, std::string label,
                                std::string peer_name, sys::SocketAddress peer, Shared<LanState> state,
                                RepaintHandle repaint, std::uint64_t transfer_id, std::uint64_t total,
                                const LanTimings &timings) {
    auto result = run_batch(device_name, items, label, peer, state, repaint, transfer_id, total, timings);
    {
        auto lan = state.lock();
        // The row may be null; a failure or a delivery still pushes its event. A refusal shows
        // only in the row's status and pushes none.
        Transfer *row = find_transfer(*lan, transfer_id);
        if (!result) {
            if (row)
                row->status = TransferStatus::Failed;
            lan->events.push_back(LanEvent{LanEventKind::Failure, peer_name, result.error()});
        } else if (*result == BatchEnd::Refused) {
            if (row)
                row->status = TransferStatus::Refused;
        } else {
            if (row) {
                // Progress is throttled and zero padding is not counted, so bytes_done can still
                // be short of total here.
                row->bytes_done = row->total;
                row->status = TransferStatus::Done;
            }
            lan->events.push_back(LanEvent{LanEventKind::Delivered, peer_name, label});
        }
    }
    repaint.request_repaint();
}

void lan_send_files(std::string device_name, std::vector<SendItem> items, std::string label,
                    std::string peer_name, sys::SocketAddress peer, Shared<LanState> state,
                    RepaintHandle repaint, std::uint64_t transfer_id, std::uint64_t total) {
    lan_send_files_for_testing(std::move(device_name), std::move(items), std::move(label),
                               std::move(peer_name), peer, std::move(state), std::move(repaint), transfer_id,
                               total, LanTimings{});
}

void lan_send_text_for_testing(std::string device_name, std::string text, std::string peer_name,
                               sys::SocketAddress peer, Shared<LanState> state, RepaintHandle repaint,
                               const LanTimings &timings) {
    auto result = run_text(device_name, text, peer, timings);
    {
        auto lan = state.lock();
        if (result)
            lan->events.push_back(LanEvent{LanEventKind::Delivered, peer_name, "Đoạn chữ"});
        else
            lan->events.push_back(LanEvent{LanEventKind::Failure, peer_name, result.error()});
    }
    repaint.request_repaint();
}

void lan_send_text(std::string device_name, std::string text, std::string peer_name, sys::SocketAddress peer,
                   Shared<LanState> state, RepaintHandle repaint) {
    lan_send_text_for_testing(std::move(device_name), std::move(text), std::move(peer_name), peer,
                              std::move(state), std::move(repaint), LanTimings{});
}

} // namespace orvi
