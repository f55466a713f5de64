#include "sys/typed_text_fonts.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <memory>
#include <optional>
#include <string_view>

// The desktop has no fonts folder of fixed names: fontconfig is asked for each family's regular
// upright TrueType face. Arial's metric-compatible clones (Liberation Sans, Arimo) set text at the
// same widths, so they stand in for it; other look-alikes do not count.

namespace orvi::sys {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// The regular upright TrueType file of exactly this family.
std::optional<std::filesystem::path> truetype_file_of(std::string_view family) {
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    std::string name(family);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddString(pattern.get(), FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> fields(FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr));
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), fields.get()));
    if (!fonts)
        return std::nullopt;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index) == FcResultMatch && index != 0)
            continue; // the file is read as a whole, so its first face must be this one
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
            return std::filesystem::path(reinterpret_cast<const char*>(file));
    }
    return std::nullopt;
}

} // namespace

std::vector<std::filesystem::path> typed_text_font_files() {
    static constexpr std::array<std::array<std::string_view, 3>, 3> families{{
        {"Segoe UI", "", ""},
        {"Arial", "Liberation Sans", "Arimo"},
        {"Tahoma", "", ""},
    }};
    std::vector<std::filesystem::path> files;
    if (!FcInit())
        return files;
    for (const auto& names : families) {
        for (std::string_view family : names) {
            if (family.empty())
                continue;
            if (auto file = truetype_file_of(family)) {
                files.push_back(std::move(*file));
                break;
            }
        }
    }
    return files;
}

} // namespace orvi::sys
