/*
 * Draws the peers of the local network as a row of tiles, with a header that names the own device
 * and a hint for when there are no tiles. peer_list draws the content of each tile inside a frame,
 * then tests the pointer against the frame's outer rectangle, so the whole tile acts as one
 * button. A click goes to peer_tile_clicked together with the staged paths and the typed text,
 * which that call may empty. The peers come as copied values, so no lock is held while drawing.
 */
#include "send_ui/lan_send_tab.h"

#include "base/text.h"
#include "base/utf8.h"
#include "send_ui/send_actions.h"
#include "ui/frames.h"
#include "ui/layout.h"
#include "ui/text_style.h"
#include "ui/widgets.h"
#include "sys/platform_texts.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

namespace orvi {

namespace {

constexpr ui::Color green{60, 210, 130, 255};
constexpr ui::Color avatar_fill{21, 61, 128, 128}; // (41,121,255) at alpha 128, premultiplied
constexpr float tile_gap = 8;                      // three tiles and two gaps fill the width less 16
constexpr float tile_margin = 10;

} // namespace

void peers_header(const std::string& device_name) {
    ui::colored_text("Máy trong mạng", ui::secondary_text);
    own_device_line(device_name);
}

void own_device_line(const std::string& device_name) {
    std::string line = "Máy này: " + to_nfc(device_name);
    ImVec2 size = ImGui::CalcTextSize(line.c_str());
    ImGui::SameLine();
    float right = ImGui::GetCursorScreenPos().x + ui::available_width();
    if (right - size.x > ImGui::GetCursorScreenPos().x)
        ImGui::SetCursorScreenPos(ImVec2(right - size.x, ImGui::GetCursorScreenPos().y));
    ui::colored_text(line, ui::secondary_text);
}

void lan_peers_empty(bool listening) {
    ui::colored_text("Đang tìm máy khác có Orvi…", ui::secondary_text);
    if (listening)
        ui::colored_text(sys::lan_peers_hint, ui::secondary_text, true);
    else
        ui::colored_text("Không mở được cổng nhận file 47821, có thể đang bị chương trình khác dùng.",
                         ui::secondary_text, true);
}

void peer_list(float tile_width, bool something_to_send, const RepaintHandle& ctx,
               const Shared<LanState>& lan, std::vector<std::filesystem::path>& send_files,
               std::string& send_text, std::span<const PeerView> peers) {
    for (std::size_t i = 0; i < peers.size(); ++i) {
        if (i > 0)
            ImGui::SameLine(0, tile_gap);
        // The device id, not the name, separates the tiles, since two devices may carry the same
        // name.
        ImGui::PushID(peers[i].device_id.c_str());
        ImRect outer;
        {
            // The margins on both sides come off the tile width, so a tile of 128 gives the frame
            // 108. The lower bound of 1 matters in a very narrow panel, where peer_tile_width can
            // return 0. The inner scope destroys the frame object before the click is tested.
            ui::StyledFrame tile(ui::FrameStyle::PeerTile,
                                 {.width = std::max(1.0f, tile_width - 2 * tile_margin)});
            peer_card(peers[i].peer);
            outer = tile.end();
        }
        ui::FrameClick click = ui::frame_click(outer, "peer_tile");
        if (click.hovered) {
            ui::hover_text(peer_tile_hint(something_to_send));
            if (something_to_send)
                ImGui::GetWindowDrawList()->AddRect(outer.Min, outer.Max, ui::draw_color(ui::accent), 12, 0,
                                                    1.5f);
        }
        // something_to_send was worked out before this loop and does not change when a click
        // empties the inputs; peer_tile_clicked therefore checks the inputs again itself.
        if (click.clicked && something_to_send)
            peer_tile_clicked(peers[i], send_files, send_text, lan, ctx);
        ImGui::PopID();
    }
}

void peer_card(const Peer& peer) {
    ImGui::BeginGroup();
    peer_avatar(peer.device_name);
    ImGui::SameLine(0, 10);
    peer_card_title(peer.device_name);
    ImGui::EndGroup();
}

// The square and the letter go straight to the draw list, which does not move the cursor. The
// Dummy at the end claims the 30 by 30 area so the title lands beside it.
void peer_avatar(const std::string& device_name) {
    ImVec2 min = ImGui::GetCursorScreenPos();
    ImVec2 max(min.x + 30, min.y + 30);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, max, ui::draw_color(avatar_fill), 8);
    // peer_initial keeps one code point only. Composing the name first keeps the accents: "ế"
    // stored as "e" plus two marks would otherwise show as a bare "e".
    std::string letter = peer_initial(to_nfc(device_name));
    float scale = 1;
    // Without a font the square is still drawn, just with no letter.
    if (ImFont* font = ui::font_for(ui::Family::Bold, 14, &scale)) {
        ImVec2 extent = font->CalcTextSizeA(14, FLT_MAX, 0, letter.c_str());
        // Half of the unused space goes on each side: a letter 10 wide starts 10 from the left
        // edge.
        painter->AddText(font, 14, ImVec2(min.x + (30 - extent.x) / 2, min.y + (30 - extent.y) / 2),
                         ui::draw_color(ui::Color{255, 255, 255, 255}), letter.c_str());
    }
    ImGui::Dummy(ImVec2(30, 30));
}

void peer_card_title(const std::string& device_name) {
    ImGui::BeginGroup();
    ui::push_font(ui::Family::Bold, 13);
    ImGui::TextUnformatted(ellipsize(to_nfc(device_name), 16).c_str());
    ui::pop_font();
    ui::colored_text("Cùng mạng", green);
    ImGui::EndGroup();
}

} // namespace orvi
