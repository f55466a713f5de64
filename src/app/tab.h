#pragma once
// The seven tabs of the expanded island, in the order the top bar draws them.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvi {

using Tab = std::uint8_t;

struct TabInfo {
    Tab id;
    std::string_view label;
};

inline constexpr std::array<TabInfo, 7> tab_table{{
    {0, "Hiện tại"},
    {1, "Clipboard"},
    {2, "Gửi"},
    {3, "Ghi chú"},
    {4, "Bookmark"},
    {5, "Công cụ"},
    {6, "Vườn"},
}};

inline constexpr Tab tab_now = 0;
inline constexpr Tab tab_clipboard = 1;
inline constexpr Tab tab_send = 2;
inline constexpr Tab tab_notes = 3;
inline constexpr Tab tab_bookmarks = 4;
inline constexpr Tab tab_tools = 5;
inline constexpr Tab tab_garden = 6;

std::string_view tab_label(Tab tab);

// ORVI_TAB: exactly the ids of the table, as a plain decimal number.
std::optional<Tab> parse_tab(std::string_view text);

} // namespace orvi
