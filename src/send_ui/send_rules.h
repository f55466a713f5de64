#pragma once
// The rules behind the LAN blocks of the "Gửi" tab: what is drawn for the staged paths, the
// peers and the transfer rows, as plain functions of copied values.

#include "net/lan_state.h"
#include "ui/color.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

// An incoming offer as the tab draws it: the pending offer without its answer channel.
struct OfferView {
    std::string peer;
    std::string label;
    std::string verify_code;
    std::uint64_t transfer_id = 0;
    std::uint64_t total = 0;
};

// A peer tile's values: the peer with the device id it is known by.
struct PeerView {
    std::string device_id;
    Peer peer;
};

// What the tab copies out of the LAN state each frame, under the lock, to draw from.
struct LanTabCopy {
    std::vector<OfferView> offers;
    std::string device_name;
    bool listening = false;
    std::vector<PeerView> peers;     // announced at most 11 whole seconds ago, sorted by name
    std::vector<Transfer> transfers; // the six newest
};

inline constexpr std::size_t shown_transfer_rows = 6;
inline constexpr std::size_t peers_per_row = 3;

LanTabCopy copy_lan_tab(const LanState& state, std::chrono::steady_clock::time_point now);

// True when there are staged paths or the typed text has a character other than white space.
bool has_something_to_send(std::span<const std::filesystem::path> send_files, std::string_view send_text);

// floor((available width − 16) / 3), never below 0.
float peer_tile_width(float available_width);

// "Sẵn sàng gửi {} mục" with the number of staged paths.
std::string send_heading_text(std::size_t staged);

// The names of the first four staged paths joined by ", ", then " +{}" with the number of the others.
std::string staged_names_line(std::span<const std::filesystem::path> send_files);

// A sent batch's label: the one staged path's file name, or "{} mục" with the number of paths.
std::string batch_label(std::span<const std::filesystem::path> send_files);

// The avatar letter: the name's first character unchanged, or "?" for an empty name.
std::string peer_initial(std::string_view device_name);

// The peer tile's hover text.
const char* peer_tile_hint(bool something_to_send);

// The state text at the right end of a transfer row.
std::string transfer_state_text(const Transfer& row);

// Whether the row shows the code of an offer that waits for the receiver's answer.
bool transfer_shows_code(const Transfer& row);

// How much of the progress bar is filled, 0 to 1; a batch of total 0 shows a full bar.
float transfer_bar_fraction(const Transfer& row);

// The bar's colour: accent while connecting or sending, green when done, red when refused or failed.
ui::Color transfer_bar_color(TransferStatus status);

} // namespace orvi
