/*
 * Holds the decisions behind the LAN tab apart from any drawing: which peers and transfers are
 * shown, in what order, and with which texts, widths and colours. copy_lan_tab turns the shared
 * state into plain values, and the other functions work on such values or on the staged paths and
 * typed text. None of them keeps state or takes a lock. The caller of copy_lan_tab must therefore
 * hold the lock for the length of that call, and can draw from the result afterwards.
 */
#include "send_ui/send_rules.h"

#include "base/fs_path.h"
#include "base/text.h"
#include "base/utf8.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace orvi {

namespace {

constexpr ui::Color accent{45, 160, 255, 255};
constexpr ui::Color green{60, 210, 130, 255};
constexpr ui::Color red{230, 80, 90, 255};

} // namespace

// The time is a parameter, so every peer in one copy is judged against the same moment.
LanTabCopy copy_lan_tab(const LanState& state, std::chrono::steady_clock::time_point now) {
    LanTabCopy copy;
    for (const auto& offer : state.offers)
        copy.offers.push_back(
            OfferView{offer.peer, offer.label, offer.verify_code, offer.transfer_id, offer.total});
    copy.device_name = state.device_name;
    copy.listening = state.listening;
    for (const auto& [id, peer] : state.peers) {
        // Whole seconds: a peer heard 11.9 s ago is still shown, one heard 12 s ago is not.
        auto age = std::chrono::duration_cast<std::chrono::seconds>(now - peer.last_seen);
        if (age.count() <= 11)
            copy.peers.push_back(PeerView{id, peer});
    }
    // The map has no order of its own; the ids break ties so equal names keep one order.
    std::sort(copy.peers.begin(), copy.peers.end(),
              [](const PeerView& a, const PeerView& b) { return a.device_id < b.device_id; });
    // The order must be id first, then a stable sort by name: an unstable second sort could swap
    // peers of equal name between frames. Names compare byte by byte, so "Zed" comes before "an".
    std::stable_sort(copy.peers.begin(), copy.peers.end(), [](const PeerView& a, const PeerView& b) {
        return a.peer.device_name < b.peer.device_name;
    });
    // The list may hold fewer rows than the limit, and an end iterator past its size would be
    // invalid.
    std::size_t rows = std::min(state.transfers.size(), shown_transfer_rows);
    copy.transfers.assign(state.transfers.begin(),
                          state.transfers.begin() + static_cast<std::ptrdiff_t>(rows));
    return copy;
}

bool has_something_to_send(std::span<const std::filesystem::path> send_files, std::string_view send_text) {
    if (!send_files.empty())
        return true;
    // Judges whole characters, not bytes, so a white-space character of several bytes is
    // recognised. A text of spaces and line breaks alone counts as nothing.
    for (char32_t c : decode_utf8(send_text))
        if (!is_white_space(c))
            return true;
    return false;
}

float peer_tile_width(float available_width) {
    // The 16 is the two gaps of 8 between three tiles. A width of 400 gives 128, and 3 × 128 + 16
    // is 400 again; 410 gives 131 with 1 left over. Rounding down keeps the third tile inside the
    // row, and a width under 16 would go negative without the max.
    return std::max(0.0f, std::floor((available_width - 16) / 3));
}

std::string send_heading_text(std::size_t staged) {
    return fmt::format("Sẵn sàng gửi {} mục", staged);
}

std::string staged_names_line(std::span<const std::filesystem::path> send_files) {
    std::string line;
    std::size_t shown = std::min<std::size_t>(send_files.size(), 4);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            line += ", ";
        line += file_display_name(path_to_utf8(send_files[i]));
    }
    // Six staged paths give four names followed by " +2"; exactly four give no suffix.
    if (send_files.size() > 4)
        line += fmt::format(" +{}", send_files.size() - 4);
    return line;
}

std::string batch_label(std::span<const std::filesystem::path> send_files) {
    if (send_files.size() == 1)
        return path_to_utf8(send_files[0].filename());
    return fmt::format("{} mục", send_files.size());
}

std::string peer_initial(std::string_view device_name) {
    std::u32string letters = decode_utf8(device_name);
    if (letters.empty())
        return "?";
    return encode_utf8(std::u32string(1, letters[0]));
}

const char* peer_tile_hint(bool something_to_send) {
    return something_to_send ? "Bấm để gửi tới máy này" : "Thả file lên đảo hoặc gõ chữ trước";
}

std::string transfer_state_text(const Transfer& row) {
    switch (row.status) {
    case TransferStatus::Connecting:
        // Connecting covers two stages: until a code exists the row only says it is connecting,
        // then it shows the code while the answer is awaited.
        if (row.verify_code.empty())
            return "Đang kết nối…";
        return fmt::format("Chờ nhận · mã {}", row.verify_code);
    case TransferStatus::Transferring:
        return fmt::format("{} / {}", format_size(row.bytes_done), format_size(row.total));
    case TransferStatus::Done:
        return fmt::format("Xong · {}", format_size(row.total));
    case TransferStatus::Refused:
        return "Bị từ chối";
    case TransferStatus::Failed:
        return "Lỗi";
    }
    // Reached only by a value outside the listed states, which then reads as a failure;
    // transfer_bar_color ends the same way with red.
    return "Lỗi";
}

bool transfer_shows_code(const Transfer& row) {
    return row.status == TransferStatus::Connecting && !row.verify_code.empty();
}

float transfer_bar_fraction(const Transfer& row) {
    // Returns early because the division below has no meaning for a total of 0.
    if (row.total == 0)
        return 1;
    // Divides as double because a float is exact only up to 2^24, which byte counts soon pass. 3
    // MiB of 4 MiB gives 0.75, and a count above the total is held at 1.
    return static_cast<float>(
        std::min(static_cast<double>(row.bytes_done) / static_cast<double>(row.total), 1.0));
}

ui::Color transfer_bar_color(TransferStatus status) {
    switch (status) {
    case TransferStatus::Connecting:
    case TransferStatus::Transferring:
        return accent;
    case TransferStatus::Done:
        return green;
    case TransferStatus::Refused:
    case TransferStatus::Failed:
        return red;
    }
    return red;
}

} // namespace orvi
