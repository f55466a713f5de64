#pragma once
// The TrueType font that typed text is set in, and the glyphs one save uses from it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace orvi {

struct FontFace; // the parsed face (FreeType), owned by TextFont

// The loaded font, kept for one save.
struct TextFont {
    std::string bytes; // the whole file, embedded as it is
    std::shared_ptr<FontFace> face;
    std::uint16_t units_per_em = 1000;
    float ascent = 0; // the ascender over units_per_em
};

struct GlyphUse {
    char32_t first_char = 0;    // the first character met for the glyph
    std::uint16_t advance = 0;  // in font units
    bool operator==(const GlyphUse&) const = default;
};

// Glyph id → its use, in ascending glyph order (the order of the widths and the ToUnicode map).
using GlyphMap = std::map<std::uint16_t, GlyphUse>;

// The face's metrics that the font's objects carry, in font units.
struct FontMetrics {
    int ascender = 0, descender = 0, cap_height = 0;
    int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// The first readable file of the system's Segoe UI, Arial, Tahoma. Errors: "không tìm thấy font
// Segoe UI/Arial" when none can be read, the parser's text when the first readable one does not parse.
std::expected<TextFont, std::string> load_typed_text_font();
std::expected<TextFont, std::string> load_typed_text_font_from(std::span<const std::filesystem::path> files);

// The line's glyph ids as four upper-case hex digits each (0000 for a character the font lacks),
// adding the glyphs met for the first time to `glyphs`.
std::string encode_text_line(const TextFont& font, std::string_view line, GlyphMap& glyphs);

FontMetrics font_metrics(const TextFont& font);

} // namespace orvi
