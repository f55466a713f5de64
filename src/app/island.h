#pragma once
// The program's start: one copy per session, the island's window, and the App built in it.

#include "ui/repaint.h"
#include "ui/shell.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>

namespace orvi {

struct App;

inline constexpr const char* island_title = "Orvi Island";

// Runs the island until its window closes; the process's exit status. A second copy returns 0 at
// once; a window system that cannot start gives "Error: …" on the standard error stream and 1.
int island_main();

// The island window's options: 660 × 440, transparent, undecorated, on top, off-screen until placed.
ui::WindowOptions island_window_options();

// Builds the App: fonts and theme, the background services, the saved data, ORVI_TAB.
std::unique_ptr<App> app_new(ui::RepaintHandle ctx);

// The toolkit's creator: the App wrapped as the window's application.
std::unique_ptr<ui::Application> create_app(ui::CreationContext& context);

std::array<float, 4> transparent_clear_color();

// ORVI_TAB's effect: a valid tab opens the island expanded and pinned on it.
void apply_start_tab(App& app, std::optional<std::string_view> orvi_tab);

} // namespace orvi
