#pragma once
// The font atlas shared by every window: named font files and the two families built from them.
//
// A family is an ordered fallback list of registered font names; a glyph missing from the first
// font is taken from the next. The atlas bakes each family at a fixed set of sizes in pixels
// (size × pixels per point); push_font (text_style.h) picks the nearest baked size and scales it.

#include "ui/text_style.h"

#include <imgui.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvi::ui {

struct FontDefinitions {
    std::map<std::string, std::shared_ptr<const std::vector<unsigned char>>> data; // name → whole file
    std::vector<std::string> proportional;                                         // names, in fallback order
    std::vector<std::string> bold;
    std::vector<std::string> typed_text; // one name; the proportional family stands in without it
};

// The fonts of the shared atlas, reachable from every ImGui context that uses it (io.UserData).
struct FontRegistry {
    float pixels_per_point = 1;
    std::map<Family, std::map<float, ImFont*>> fonts; // family → baked size (points) → font
    bool uses_builtin = false; // no font file was found for the first entry of a family
    bool dirty = false;        // the atlas changed since the renderer uploaded it
    std::vector<std::shared_ptr<const std::vector<unsigned char>>> keep; // bytes the atlas reads
    ImVector<ImWchar> ranges;
};

// Sizes (points) baked for a family; others are scaled from the nearest bigger one. Sizes above 24
// hold Basic Latin only (figures, the clock's colon).
const std::vector<float>& baked_font_sizes(Family family);

// Makes `registry` the font registry of the current ImGui context.
void attach_font_registry(FontRegistry& registry);
FontRegistry* current_font_registry();

// Replaces the current context's atlas fonts with the families of `defs` and builds the atlas.
// Without a registry attached to the context nothing is installed.
void install_fonts(const FontDefinitions& defs);

// The baked font nearest to `size` points in `family` (the bigger one on a tie), or none; for
// typed text without its face, the proportional family's.
struct FontChoice {
    ImFont* font = nullptr;
    float scale = 1; // size / baked size
};
FontChoice choose_font(const FontRegistry& registry, Family family, float size);

} // namespace orvi::ui
