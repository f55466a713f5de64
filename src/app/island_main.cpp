/*
 * Holds the island's fixed window settings and the start state chosen by a tab text.
 */
#include "app/app.h"
#include "app/island.h"
#include "app/pill.h"
#include "ui/icons.h"

namespace orvi {

ui::WindowOptions island_window_options() {
    ui::WindowOptions options;
    options.app_id = "Orvi";
    options.title = island_title;
    // Hidden and far off to the side until place_window moves it.
    options.x = -4000;
    options.y = -4000;
    options.width = static_cast<int>(island_width);
    options.height = static_cast<int>(island_height);
    options.resizable = false;
    options.transparent = true;
    options.decorated = false;
    options.always_on_top = true;
    options.visible = false;
    options.focus_on_show = false;
    options.icon_rgba = island_icon_rgba();
    options.icon_size = 64;
    return options;
}

void apply_start_tab(App& app, std::optional<std::string_view> orvi_tab) {
    if (!orvi_tab)
        return;
    // A text that parse_tab rejects leaves the App as it was.
    if (auto tab = parse_tab(*orvi_tab)) {
        app.tab = *tab;
        app.expanded = true;
        // Without the pin, hover_step would soon close the island again if the pointer is
        // elsewhere.
        app.pinned = true;
    }
}

std::array<float, 4> transparent_clear_color() {
    return {0, 0, 0, 0};
}

} // namespace orvi
