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

// Builds the definitions and installs them in the current context's atlas.
void install_island_fonts();

} // namespace orvi
