#pragma once
// The symbols of the media block (⏮ ⏸ ▶ ⏭ ♪): drawn with the current font when it has them,
// otherwise as shapes of the same size, so that a font without these symbols shows no "?".

#include <imgui.h>

#include <string_view>

namespace orvi {

// True when the font has a glyph of its own for every character of `text`.
bool font_has_glyphs(const ImFont *font, std::string_view text);

// Paints `glyph` at `size` points centred on `centre`, with the font or as a shape.
void paint_media_glyph(ImDrawList *painter, ImFont *font, float size, ImVec2 centre, std::string_view glyph,
                       ImU32 color);

} // namespace orvi
