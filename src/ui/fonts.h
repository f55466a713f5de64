#pragma once
// The font atlas shared by every window: named font files and the two families built from them.
//
// A family is an ordered fallback list of registered font names; a glyph missing from the first
// font is taken from the next. The atlas bakes each family at a fixed set of sizes in pixels
// (size × pixels per point); push_font (text_style.h) picks the nearest baked size and scales it.
// Start-up can bake a few sizes at once and the rest on a thread of its own, which the shell then
// puts in place between two frames.

#include "ui/text_style.h"

#include <imgui.h>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvi::ui {

struct FontDefinitions {
    std::map<std::string, std::shared_ptr<const std::vector<unsigned char>>> data; // name → whole file
    std::vector<std::string> proportional;                                         // names, in fallback order
    std::vector<std::string> bold;
    std::vector<std::string> typed_text; // one name; the proportional family stands in without it
};

// The sizes (points) to bake of each family.
struct FontSizes {
    std::vector<float> proportional, bold, typed_text;
};

struct FontBake; // an atlas being baked on a thread of its own

// The fonts of the shared atlas, reachable from every ImGui context that uses it (io.UserData).
struct FontRegistry {
    float pixels_per_point = 1;
    std::map<Family, std::map<float, ImFont*>> fonts; // family → baked size (points) → font
    bool uses_builtin = false; // no font file was found for the first entry of a family
    bool dirty = false;        // the atlas changed since the renderer uploaded it
    ImVector<ImWchar> ranges;
    std::unique_ptr<ImFontAtlas> atlas; // the shared atlas, when the registry owns it (the shell's)
    std::shared_ptr<FontBake> bake;     // a bake that adopt_baked_fonts has not taken yet
};

// Sizes (points) baked for a family; others are scaled from the nearest bigger one. Sizes above 24
// hold Basic Latin only (figures, the clock's colon).
const std::vector<float>& baked_font_sizes(Family family);
// Every size of every family.
FontSizes all_font_sizes();

// Makes `registry` the font registry of the current ImGui context.
void attach_font_registry(FontRegistry& registry);
FontRegistry* current_font_registry();

// Replaces the current context's atlas fonts with the families of `defs` and builds the atlas, at
// every size or at `sizes` only. Without a registry attached to the context nothing is installed.
// The atlas keeps the glyphs and its alpha texture, not the font files: it is never built again.
void install_fonts(const FontDefinitions& defs);
void install_fonts(const FontDefinitions& defs, const FontSizes& sizes);

// Bakes the families of `defs` at `sizes` into a new atlas on a thread of its own, for the current
// context's registry. Nothing changes until adopt_baked_fonts takes it.
void bake_fonts_in_background(const FontDefinitions& defs, const FontSizes& sizes);

// Fonts made and baked before any window or ImGui context exists, on a thread of their own, for an
// assumed number of pixels per point: the window system and its graphics context take as long to
// come up.
struct EarlyFonts {
    std::shared_ptr<FontBake> bake;
    std::shared_future<void> ready;
};
EarlyFonts bake_fonts_early(std::function<FontDefinitions()> make, const FontSizes& sizes,
                            float pixels_per_point);

// In the application's creator, before the first frame: waits for `early`. Baked for the current
// registry's pixels per point, its atlas becomes the registry's and the current context's (the only
// context there is yet) and its definitions are returned; otherwise nothing changes and none is.
std::optional<FontDefinitions> install_early_fonts(const EarlyFonts& early);

// Between two frames: when the registry's background bake has finished, its atlas becomes
// `registry.atlas` (the old one is freed), its fonts the registry's, and the result is true. Every
// ImGui context on the old atlas must then be pointed at `registry.atlas` before it draws again.
bool adopt_baked_fonts(FontRegistry& registry);

// The baked font nearest to `size` points in `family` (the bigger one on a tie), or none; for
// typed text without its face, the proportional family's.
struct FontChoice {
    ImFont* font = nullptr;
    float scale = 1; // size / baked size
};
FontChoice choose_font(const FontRegistry& registry, Family family, float size);

} // namespace orvi::ui
