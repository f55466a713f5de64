// A LAN peer for the test between the Linux and the Windows build: runs the LAN services on their
// real ports (inside a network namespace of the test), accepts every offer, and prints one line
// per thing seen:
//   listening 0|1
//   offer CODE LABEL          an incoming offer and its six-digit code (accepted at once)
//   sending CODE              the code of our outgoing batch, once its handshake ended
//   event KIND PEER DETAIL    a LanEvent (0 text received, 1 files received, 2 delivered, 3 failure)
// With --send-text TEXT and --send-folder FOLDER it sends them to the first peer it finds, the
// folder after the text was delivered. Arguments are UTF-8 (each build's entry converts them).

#include "net/lan_discovery.h"
#include "net/lan_receive.h"
#include "net/lan_send.h"
#include "net/lan_start.h"

#include "net/wire_peer.h"

#include "base/fs_path.h"

#include <cstdio>
#include <string>
#include <thread>

namespace orvi::testing {

int wire_peer_main(const std::vector<std::string>& args) {
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: orvi_wire_peer INBOX [--send-text TEXT] [--send-folder FOLDER]\n");
        return 2;
    }
    std::string text_to_send, folder_to_send;
    for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == "--send-text")
            text_to_send = args[i + 1];
        else if (args[i] == "--send-folder")
            folder_to_send = args[i + 1];
    }
    LanStartOptions options;
    options.receive.folder = path_from_utf8(args[1]);
    ui::RepaintHandle repaint;
    Shared<LanState> state = lan_start_for_testing(repaint, options);
    std::printf("listening %d\n", state.lock()->listening ? 1 : 0);
    std::fflush(stdout);

    bool text_sent = false, folder_sent = false, code_shown = false;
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
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace orvi::testing
