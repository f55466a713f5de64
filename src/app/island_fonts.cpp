#include "app/island_fonts.h"

#include "sys/files.h"
#include "sys/fonts.h"
#include "sys/typed_text_fonts.h"

#include <array>
#include <memory>
#include <vector>

namespace orvi {

namespace {

// Windows' own faces first, in the order Segoe UI, Arial, Tahoma; then the Linux desktop's.
constexpr std::array<std::string_view, 6> ui_families{"Segoe UI",  "Arial",       "Tahoma",
                                                      "Noto Sans", "DejaVu Sans", "Liberation Sans"};
constexpr std::array<std::string_view, 3> sym_families{"Segoe UI Symbol", "Noto Sans Symbols 2",
                                                       "DejaVu Sans"};

std::shared_ptr<const std::vector<unsigned char>> read_whole(const std::filesystem::path& path) {
    auto read = sys::read_whole_file(path);
    if (read.outcome != sys::ReadOutcome::Read || read.bytes.empty())
        return nullptr;
    return std::make_shared<std::vector<unsigned char>>(read.bytes.begin(), read.bytes.end());
}

} // namespace

bool load_system_font(ui::FontDefinitions& defs, const std::string& name,
                      std::span<const std::string_view> candidate_families, bool bold) {
    for (auto family : candidate_families) {
        std::array<std::string_view, 1> one{family};
        auto file = sys::find_font_file(one, bold ? sys::FontWeight::Bold : sys::FontWeight::Regular);
        if (!file)
            continue;
        if (auto bytes = read_whole(*file)) {
            defs.data[name] = std::move(bytes);
            return true;
        }
    }
    return false;
}

ui::FontDefinitions island_font_definitions() {
    ui::FontDefinitions defs;
    load_system_font(defs, "ui", ui_families, false);
    bool have_bold = load_system_font(defs, "ui-bold", ui_families, true);
    bool have_sym = load_system_font(defs, "sym", sym_families, false);
    // "ui" is listed whether or not it was found; the atlas falls back to ImGui's own font when
    // the first entry of a family has no data.
    defs.proportional = {"ui"};
    if (have_sym)
        defs.proportional.push_back("sym");
    if (have_bold)
        defs.bold.push_back("ui-bold");
    defs.bold.push_back("ui");
    if (have_sym)
        defs.bold.push_back("sym");
    // Typed text on PDF pages is drawn in the face the edited copy embeds: the first one found.
    for (const auto& file : sys::typed_text_font_files()) {
        if (auto bytes = read_whole(file)) {
            defs.data["typed"] = std::move(bytes);
            defs.typed_text = {"typed"};
            break;
        }
    }
    return defs;
}

ui::FontSizes pill_font_sizes() {
    return {{13.5f, 12.5f}, {11, 13.5f}, {}};
}

} // namespace orvi
