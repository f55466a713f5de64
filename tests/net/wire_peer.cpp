// A LAN peer for the test between the Linux and the Windows build: runs the LAN services on their
// real ports (inside a network namespace of the test), accepts every offer, and prints one line
// per thing seen:
//   listening 0|1
//   offer CODE LABEL          an incoming offer and its six-digit code (accepted at once)
//   sending CODE              the code of our outgoing batch, once its handshake ended
//   event KIND PEER DETAIL    a LanEvent (0 text received, 1 files received, 2 delivered, 3 failure)
//   entry-sent REL            a batch of one raw entry was offered, sent and closed by the receiver
// With --send-text TEXT and --send-folder FOLDER it sends them to the first peer it finds, the
// folder after the text was delivered. With --send-entry REL (repeatable), once those are done,
// it acts as a sender of its own: one batch per REL, whose single entry carries that path as it
// stands and the five bytes "pwned". Arguments are UTF-8 (each build's entry converts them).

#include "net/lan_discovery.h"
#include "net/lan_receive.h"
#include "net/lan_send.h"
#include "net/lan_start.h"

#include "net/lan_lines.h"
#include "net/wire_peer.h"
#include "secure/handshake.h"

#include "base/fs_path.h"

#include <cstdio>
#include <string>
#include <thread>

namespace orvi::testing {

namespace {

// Offers a batch of one entry whose path is `rel` exactly, sends it once accepted and waits until
// the receiver closes the connection (after storing the file or refusing its path).
void send_raw_entry(const sys::SocketAddress& address, const std::string& own_name, const std::string& rel) {
    auto stream = sys::TcpStream::connect(address, std::chrono::seconds(5));
    if (!stream)
        return;
    auto channel = lan_handshake(std::move(*stream), true);
    if (!channel)
        return;
    const std::string body = "pwned";
    std::uint8_t answer = 0;
    if (!write_hello_line(channel->writer, Hello{own_name, "files", "", 1, body.size(), rel}) ||
        !flush_pending(channel->writer) || secure_read(channel->reader, std::span(&answer, 1)).value_or(0) != 1 ||
        answer != 1)
        return;
    (void)write_entry_line(channel->writer, Entry{rel, body.size()});
    (void)secure_write_all(channel->writer, body);
    (void)flush_pending(channel->writer);
    std::uint8_t byte = 0;
    while (secure_read(channel->reader, std::span(&byte, 1)).value_or(0) > 0) {
    }
    std::printf("entry-sent %s\n", rel.c_str());
    std::fflush(stdout);
}

} // namespace

int wire_peer_main(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: orvi_wire_peer INBOX [--send-text TEXT] [--send-folder FOLDER]\n");
        return 2;
    }
    std::string text_to_send, folder_to_send;
    std::vector<std::string> entries_to_send;
    for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == "--send-text")
            text_to_send = args[i + 1];
        else if (args[i] == "--send-folder")
            folder_to_send = args[i + 1];
        else if (args[i] == "--send-entry")
            entries_to_send.push_back(args[i + 1]);
    }
    LanStartOptions options;
    options.receive.folder = path_from_utf8(args[1]);
    RepaintHandle repaint;
    Shared<LanState> state = lan_start_for_testing(repaint, options);
    std::printf("listening %d\n", state.lock()->listening ? 1 : 0);
    std::fflush(stdout);

    bool text_sent = false, folder_sent = false, code_shown = false, entries_sent = false;
    bool folder_delivered = false;
    std::uint64_t folder_row = 0;
    while (true) {
        std::vector<LanEvent> events;
        std::vector<PeerEntry> peers;
        std::string own_name;
        {
            auto lan = state.lock();
            events.swap(lan->events);
            peers = peers_shown(*lan, std::chrono::steady_clock::now());
            own_name = lan->device_name;
            for (const IncomingOffer& offer : lan->offers)
                std::printf("offer %s %s\n", offer.verify_code.c_str(), offer.label.c_str());
            while (!lan->offers.empty())
                resolve_offer(lan->offers, lan->offers.front().transfer_id, true);
            if (Transfer* row = folder_row ? find_transfer(*lan, folder_row) : nullptr;
                row && !code_shown && !row->verify_code.empty()) {
                std::printf("sending %s\n", row->verify_code.c_str());
                code_shown = true;
            }
        }
        bool delivered = false;
        for (const auto& event : events) {
            std::printf("event %d %s %s\n", static_cast<int>(event.kind), event.peer.c_str(),
                        event.detail.c_str());
            delivered = delivered || event.kind == LanEventKind::Delivered;
        }
        if (folder_row) {
            auto lan = state.lock();
            if (Transfer* row = find_transfer(*lan, folder_row))
                folder_delivered = row->status == TransferStatus::Done || row->status == TransferStatus::Failed;
        }
        std::fflush(stdout);
        if (peers.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        const Peer peer = peers.front().peer;
        sys::SocketAddress address{peer.ip, peer.port};
        if (!text_to_send.empty() && !text_sent) {
            text_sent = true;
            std::thread(lan_send_text, own_name, text_to_send, peer.device_name, address,
                        std::as_const(state), repaint)
                .detach();
        } else if (!folder_to_send.empty() && !folder_sent && (text_to_send.empty() || delivered)) {
            folder_sent = true;
            std::filesystem::path folder = path_from_utf8(folder_to_send);
            std::vector<SendItem> items;
            collect_send_files(folder, folder.parent_path(), items);
            std::uint64_t total = 0;
            for (const auto& item : items)
                total += item.size;
            std::string label = path_to_utf8(folder.filename());
            {
                auto lan = state.lock();
                folder_row = ++lan->last_id;
                lan->transfers.insert(lan->transfers.begin(),
                                      Transfer{peer.device_name, label, "", std::nullopt, folder_row, 0,
                                               total, true, TransferStatus::Connecting});
            }
            std::thread(lan_send_files, own_name, std::move(items), label, peer.device_name, address, state,
                        repaint, folder_row, total)
                .detach();
        } else if (!entries_to_send.empty() && !entries_sent && (folder_to_send.empty() || folder_delivered) &&
                   (text_to_send.empty() || text_sent)) {
            entries_sent = true;
            std::thread([address, own_name, entries = entries_to_send] {
                for (const std::string& rel : entries)
                    send_raw_entry(address, own_name, rel);
            }).detach();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace orvi::testing
