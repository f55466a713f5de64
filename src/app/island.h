#pragma once
// The island's window options and the start tab; the program's start itself is program/island_start.h.

#include "ui/shell.h"

#include <array>
#include <optional>
#include <string_view>

namespace orvi {

struct App;

inline constexpr const char* island_title = "Orvi Island";

// The island window's options: 660 × 440, transparent, undecorated, on top, off-screen until placed.
ui::WindowOptions island_window_options();

std::array<float, 4> transparent_clear_color();

// ORVI_TAB's effect: a valid tab opens the island expanded and pinned on it.
void apply_start_tab(App& app, std::optional<std::string_view> orvi_tab);

} // namespace orvi
