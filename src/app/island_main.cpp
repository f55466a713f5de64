#include "app/icons.h"
#include "app/island.h"
#include "app/pill.h"
#include "sys/single_instance.h"

#include <cstdio>

namespace orvi {

ui::WindowOptions island_window_options() {
    ui::WindowOptions options;
    options.app_id = "Orvi";
    options.title = island_title;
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

int island_main() {
    // A second copy leaves at once, silently, without signalling the running one.
    if (!sys::claim_single_instance())
        return 0;
    auto result = ui::run_native(island_window_options(), create_app);
    if (!result) {
        std::fprintf(stderr, "Error: %s\n", result.error().c_str());
        return 1;
    }
    return 0;
}

} // namespace orvi
