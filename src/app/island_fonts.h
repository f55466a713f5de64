#pragma once
// The island's fonts: three system fonts, looked up by family, and the families built from them.

#include "ui/fonts.h"

#include <span>
#include <string>
#include <string_view>

namespace orvi {

// Registers the file of the first installed candidate family under `name` (replacing an earlier
// registration); false, registering nothing, when none can be found and read.
bool load_system_font(ui::FontDefinitions& defs, const std::string& name,
                      std::span<const std::string_view> candidate_families, bool bold);

// "ui", "ui-bold" and "sym" and the proportional and bold families of them.
ui::FontDefinitions island_font_definitions();

// The sizes the resting pill draws: the clock and a notice's title in bold 13.5, its check mark in
// bold 11, the track and a notice's text in 12.5, and 13.5, the size every ImGui window starts with.
ui::FontSizes pill_font_sizes();

} // namespace orvi
