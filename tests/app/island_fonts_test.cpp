// The island's fonts come from the system's font configuration, by family.

#include "app/island_fonts.h"
#include "sys/fonts.h"

#include <gtest/gtest.h>

#include <array>

namespace orvi {
namespace {

// Font systems tend to answer a request for an absent family with a substitute. The invented name
// comes first, so accepting a substitute would return some other file before DejaVu Sans is tried.
TEST(SystemFonts, FirstInstalledFamilyWinsAndSubstitutesDoNotCount) {
    std::array<std::string_view, 2> families{"Orvi No Such Family", "DejaVu Sans"};
    auto regular = sys::find_font_file(families, sys::FontWeight::Regular);
    auto bold = sys::find_font_file(families, sys::FontWeight::Bold);
    if (!regular)
        GTEST_SKIP() << "DejaVu Sans is not installed";
    EXPECT_EQ(regular->filename(), "DejaVuSans.ttf");
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->filename(), "DejaVuSans-Bold.ttf");
    std::array<std::string_view, 1> missing{"Orvi No Such Family"};
    EXPECT_FALSE(sys::find_font_file(missing, sys::FontWeight::Regular));
}

// Which fonts exist depends on the machine, so the expected lists are worked out from what was
// loaded: "ui" leads in either case, and "sym" adds a second entry only when its data is there.
TEST(SystemFonts, IslandFamiliesListUiThenSymbols) {
    auto defs = island_font_definitions();
    ASSERT_FALSE(defs.proportional.empty());
    EXPECT_EQ(defs.proportional.front(), "ui");
    bool have_sym = defs.data.count("sym") > 0;
    bool have_bold = defs.data.count("ui-bold") > 0;
    EXPECT_EQ(defs.proportional.size(), have_sym ? 2u : 1u);
    // Without a bold file the bold list falls back to the regular face.
    EXPECT_EQ(defs.bold.front(), have_bold ? "ui-bold" : "ui");
    if (have_sym) {
        EXPECT_EQ(defs.bold.back(), "sym");
    }
    // On this system (fonts-noto-core, fonts-dejavu-core) all three are found.
    if (defs.data.count("ui")) {
        EXPECT_TRUE(have_bold);
        EXPECT_TRUE(have_sym);
        EXPECT_GT(defs.data.at("ui")->size(), 10000u); // the whole file
    }
    ui::FontDefinitions none;
    std::array<std::string_view, 1> missing{"Orvi No Such Family"};
    // A failed load must report false and add no entry, not even an empty one under "ui".
    EXPECT_FALSE(load_system_font(none, "ui", missing, false));
    EXPECT_TRUE(none.data.empty());
}

} // namespace
} // namespace orvi
