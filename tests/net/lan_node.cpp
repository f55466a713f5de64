// A LAN node for the discovery tests: runs the LAN services on their real ports (inside a network
// namespace of the test) and prints what it sees, one line per change:
//   listening 0|1
//   peers NAME,NAME,...
//   event KIND PEER DETAIL
// With "--send-text TEXT" it sends the text to the first peer it finds.

#include "net/lan_discovery.h"
#include "net/lan_send.h"
#include "net/lan_start.h"

#include <cstdio>
#include <string>
#include <thread>

using namespace orvi;

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvi_lan_node INBOX [--send-text TEXT]\n");
        return 2;
    }
    std::string text_to_send = argc >= 4 && std::string(argv[2]) == "--send-text" ? argv[3] : "";
    bool sent = false;
    LanStartOptions options;
    options.receive.folder = argv[1];
    RepaintHandle repaint;
    Shared<LanState> state = lan_start_for_testing(repaint, options);
    std::printf("listening %d\n", state.lock()->listening ? 1 : 0);
    std::fflush(stdout);

    std::string last_peers = "-";
    while (true) {
        std::vector<PeerEntry> peers;
        std::vector<LanEvent> events;
        std::string own_name;
        {
            auto lan = state.lock();
            peers = peers_shown(*lan, std::chrono::steady_clock::now());
            events.swap(lan->events);
            own_name = lan->device_name;
        }
        std::string names;
        for (const auto &entry : peers)
            names += (names.empty() ? "" : ",") + entry.peer.device_name;
        if (names != last_peers) {
            std::printf("peers %s\n", names.c_str());
            last_peers = names;
        }
        for (const auto &event : events)
            std::printf("event %d %s %s\n", static_cast<int>(event.kind), event.peer.c_str(),
                        event.detail.c_str());
        std::fflush(stdout);
        if (!text_to_send.empty() && !sent && !peers.empty()) {
            sent = true;
            const Peer &peer = peers.front().peer;
            std::thread(lan_send_text, own_name, text_to_send, peer.device_name,
                        sys::SocketAddress{peer.ip, peer.port}, std::as_const(state), repaint)
                .detach();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
