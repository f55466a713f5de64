#pragma once
// The objects that embed the typed-text font in a PDF: a composite font with identity encoding
// over the whole TrueType file, its glyph widths, and a ToUnicode map for copying and search.

#include "pdfedit/text_font.h"

#include <qpdf/QPDF.hh>

#include <string>

namespace orvi {

// The name the font has in the PDF, whichever file was found.
inline constexpr const char* typed_text_font_name = "/OrviSegoeUI";

// The ToUnicode CMap of the glyphs, in blocks of at most 100 entries.
std::string to_unicode_cmap(const GlyphMap& glyphs);

// Adds the font file, the descriptor, the descendant font, the ToUnicode stream and the Type0
// font, in that order; returns the Type0 font's object.
QPDFObjGen add_font_objects(QPDF& pdf, const TextFont& font, const GlyphMap& glyphs);

} // namespace orvi
