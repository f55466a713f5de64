#pragma once
// The LAN blocks of the "Gửi" tab: the send block, the peer list, the offer cards and the recent
// transfers. Each block draws from copies (send_rules.h) and turns clicks into sends and answers
// (send_actions.h); the main panel places them in the tab.

#include "base/repaint.h"
#include "base/shared.h"
#include "net/lan_state.h"
#include "send_ui/send_rules.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvi {

// The send block: what is staged (or the drop hint) and the text field.
void lan_send_tab(std::vector<std::filesystem::path>& send_files, std::string& send_text);
// Its heading row while paths are staged, with "Bỏ chọn" at the right end.
void send_selection_header(std::vector<std::filesystem::path>& send_files);
// The multi-line field bound to the typed text.
void send_text_field(std::string& send_text);

// The peer-list header, with the own device name at its right end.
void peers_header(const std::string& device_name);
void own_device_line(const std::string& device_name);

// The hint drawn instead of the tiles while no peer is heard.
void lan_peers_empty(bool listening);

// One row of up to three peer tiles; a click on a tile sends to that peer.
void peer_list(float tile_width, bool something_to_send, const RepaintHandle& ctx,
               const Shared<LanState>& lan, std::vector<std::filesystem::path>& send_files,
               std::string& send_text, std::span<const PeerView> peers);
void peer_card(const Peer& peer);
void peer_avatar(const std::string& device_name);
void peer_card_title(const std::string& device_name);

// One incoming offer with its code and the "Nhận" and "Từ chối" buttons.
void offer_row(const OfferView& offer, const Shared<LanState>& lan);
void offer_card(const OfferView& offer, const Shared<LanState>& lan);
void offer_card_text(const OfferView& offer);
void offer_code_line(const std::string& verify_code);
// The answer the user clicked: true for "Nhận", false for "Từ chối", none without a click.
std::optional<bool> offer_buttons();

// The transfers header, with the button that opens the received-files folder.
void recent_header();
void open_received_button();

// One transfer row with its state text and progress bar.
void transfer_row(const Transfer& row);
void transfer_row_body(const Transfer& row);
void transfer_status_label(const Transfer& row);

} // namespace orvi
