/*
 * Looks up a font file by asking fontconfig for each wanted family in order and returning the
 * first that passes. Each request becomes a pattern, is completed by substitution and matched, and
 * the answer is then checked for family, weight and file. A failed check moves the search on to
 * the next family.
 */
#include "sys/fonts.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>

namespace orvi::sys {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// Case-insensitive comparison of family names, as fontconfig compares them.
bool same_family(const FcChar8* a, std::string_view b) {
    // The copy supplies the terminating zero that a string_view may lack, and lives until the
    // comparison is done.
    return FcStrCmpIgnoreCase(a, reinterpret_cast<const FcChar8*>(std::string(b).c_str())) == 0;
}

std::optional<std::filesystem::path> match(FcConfig* config, std::string_view family, FontWeight weight) {
    Pattern pattern(FcPatternCreate());
    std::string name(family);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                        weight == FontWeight::Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    // FcFontMatch expects both substitutions to have been applied: the configuration's rules
    // first, then defaults for what is still unset.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern font(FcFontMatch(config, pattern.get(), &result));
    if (!font || result != FcResultMatch)
        return std::nullopt;
    // fontconfig always answers with its best substitute; only the asked family counts here.
    FcChar8* found_family = nullptr;
    bool family_ok = false;
    // A font can carry several family names, for instance in different languages, so one equal
    // name is enough.
    for (int i = 0; FcPatternGetString(font.get(), FC_FAMILY, i, &found_family) == FcResultMatch; ++i)
        family_ok = family_ok || same_family(found_family, family);
    if (!family_ok)
        return std::nullopt;
    int found_weight = 0;
    if (FcPatternGetInteger(font.get(), FC_WEIGHT, 0, &found_weight) == FcResultMatch) {
        // Splits all weights in two: semi-bold counts as bold, medium as regular. A font that
        // states no weight is accepted for either.
        bool bold = found_weight >= FC_WEIGHT_DEMIBOLD;
        if (bold != (weight == FontWeight::Bold))
            return std::nullopt;
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(font.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::nullopt;
    // The string belongs to the font pattern, so it is copied into the path before the pattern is
    // destroyed.
    return std::filesystem::path(reinterpret_cast<const char*>(file));
}

} // namespace

std::optional<std::filesystem::path> find_font_file(std::span<const std::string_view> families,
                                                    FontWeight weight) {
    // The process-wide default configuration: loaded once, shared with every later lookup.
    if (!FcInit())
        return std::nullopt;
    for (auto family : families)
        if (auto found = match(nullptr, family, weight))
            return found;
    return std::nullopt;
}

} // namespace orvi::sys
