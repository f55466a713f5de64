/*
 * Keeps the table of machines on the local network current. One endless loop broadcasts this
 * machine's announcement, waits for a datagram, stores what parse_announcement accepts under the
 * sender's device id and drops entries that have gone silent. The table lives in the shared
 * LanState and is changed under its lock, which is released before a datagram is sent or a repaint
 * requested.
 */
#include "net/lan_discovery.h"

#include "base/utf8.h"
#include "net/lan_identity.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace orvi {

namespace {

using Clock = std::chrono::steady_clock;
// Four broadcast intervals long, so a peer whose announcements at 3 s and 6 s are lost stays
// listed if the one at 9 s arrives.
constexpr auto peer_lifetime = std::chrono::seconds(12);
constexpr auto broadcast_interval = std::chrono::seconds(3);

std::vector<std::string_view> split_fields(std::string_view text) {
    std::vector<std::string_view> fields;
    while (true) {
        auto bar = text.find('|');
        // Without a further bar, substr(0, npos) takes the rest. Empty fields are kept: "a||b"
        // gives three, and an empty text gives one.
        fields.push_back(text.substr(0, bar));
        if (bar == std::string_view::npos)
            return fields;
        text.remove_prefix(bar + 1);
    }
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

} // namespace

std::string announcement_text(std::string_view device_id, std::string_view device_name) {
    return fmt::format("ORVI2|{}|{}|{}", device_id, device_name, lan_transfer_port);
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Cannot overflow: value is at most 65,535 here, so the largest result is 655,359, and the
        // check below ends a longer number at once.
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 65535)
            return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<Announcement> parse_announcement(std::string_view bytes, std::string_view own_id) {
    // The fields are views into this string, so it has to outlive them.
    std::string text = lossy_utf8(bytes);
    auto fields = split_fields(text);
    // A broadcast can come back to its own sender; the id comparison drops it.
    if (fields.size() != 4 || fields[0] != "ORVI2" || fields[1] == own_id)
        return std::nullopt;
    // An unreadable port does not cost the peer its place: the default transfer port stands in.
    return Announcement{std::string(fields[1]), first_chars(fields[2], 40),
                        parse_port(fields[3]).value_or(lan_transfer_port)};
}

void lan_discovery(std::string device_id, std::string device_name, sys::UdpSocket socket,
                   Shared<LanState> state, RepaintHandle repaint) {
    const std::string announcement = announcement_text(device_id, device_name);
    const sys::SocketAddress everyone{sys::IpAddress::v4(255, 255, 255, 255), lan_discovery_port};
    // Ten seconds back is more than the interval, so the first pass broadcasts at once.
    auto last_broadcast = Clock::now() - std::chrono::seconds(10);
    std::uint8_t buffer[512];
    while (true) {
        if (Clock::now() - last_broadcast >= broadcast_interval) {
            last_broadcast = Clock::now();
            (void)socket.send_to(as_bytes(announcement), everyone);
        }
        // Broadcasting and expiry run between these calls, so the socket must stop waiting now and
        // then even when nothing arrives.
        auto datagram = socket.recv_from(buffer);
        if (datagram && !datagram->truncated) {
            std::string_view bytes(reinterpret_cast<const char *>(buffer), datagram->size);
            if (auto heard = parse_announcement(bytes, device_id)) {
                bool is_new = false;
                {
                    auto lan = state.lock();
                    // Must come before the assignment, since operator[] inserts the id.
                    is_new = !lan->peers.contains(heard->device_id);
                    lan->peers[heard->device_id] =
                        Peer{heard->device_name, Clock::now(), heard->port, datagram->from.ip};
                }
                if (is_new) {
                    (void)socket.send_to(as_bytes(announcement), datagram->from);
                    // The direct answer goes to new peers alone, which ends the exchange: A hears
                    // B and answers, B answers A, and A already knows B.
                    repaint.request_repaint();
                }
            }
        }
        std::size_t removed = 0;
        {
            auto lan = state.lock();
            auto now = Clock::now();
            removed = std::erase_if(
                lan->peers, [&](const auto &item) { return now - item.second.last_seen >= peer_lifetime; });
        }
        if (removed > 0)
            repaint.request_repaint();
    }
}

// Filters by age itself, because the loop may not yet have removed a peer that has just expired.
std::vector<PeerEntry> peers_shown(const LanState &state, Clock::time_point now) {
    std::vector<PeerEntry> out;
    for (const auto &[id, peer] : state.peers)
        if (now - peer.last_seen < peer_lifetime)
            out.push_back(PeerEntry{id, peer});
    sort_peers_by_name(out);
    return out;
}

void sort_peers_by_name(std::vector<PeerEntry> &peers) {
    // std::string compares through char_traits<char>, which compares as unsigned char.
    std::stable_sort(peers.begin(), peers.end(), [](const PeerEntry &a, const PeerEntry &b) {
        return a.peer.device_name < b.peer.device_name;
    });
}

} // namespace orvi
