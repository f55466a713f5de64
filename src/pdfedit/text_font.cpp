/*
 * Reads one TrueType file into memory, parses a FreeType face over those bytes, and turns lines of
 * text into glyph ids for that face. A loader must have succeeded before text is encoded or
 * metrics are read, since both use the face without a null check. Lines encoded with the same map
 * gather their glyphs in one place.
 */
#include "pdfedit/text_font.h"

#include "base/utf8.h"
#include "sys/files.h"
#include "sys/typed_text_fonts.h"

#include <fmt/format.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

namespace orvi {

// One FreeType library per face: faces are used by one save's thread only, and FreeType's
// libraries are not shared between threads.
struct FontFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first, because FT_Done_FreeType also destroys the faces still open in its
    // library; the null checks cover a load that stopped halfway.
    ~FontFace() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

namespace {

std::string freetype_error(FT_Error error) {
    // FreeType returns null here when it is built without its error strings, so the number is
    // reported instead.
    const char* text = FT_Error_String(error);
    return text ? std::string(text) : fmt::format("FreeType error {}", error);
}

} // namespace

std::expected<TextFont, std::string> load_typed_text_font_from(std::span<const std::filesystem::path> files) {
    for (const std::filesystem::path& file : files) {
        sys::ReadResult read = sys::read_whole_file(file);
        if (read.outcome != sys::ReadOutcome::Read)
            continue;
        TextFont font;
        font.bytes = std::move(read.bytes);
        auto face = std::make_shared<FontFace>();
        if (FT_Error error = FT_Init_FreeType(&face->library))
            return std::unexpected(freetype_error(error));
        // The face reads the bytes in place; they live as long as the TextFont that holds both.
        if (FT_Error error = FT_New_Memory_Face(face->library, reinterpret_cast<const FT_Byte*>(font.bytes.data()),
                                                static_cast<FT_Long>(font.bytes.size()), 0, &face->face))
            return std::unexpected(freetype_error(error));
        if (!FT_IS_SFNT(face->face) || face->face->units_per_EM == 0)
            return std::unexpected(std::string("not a TrueType font"));
        font.units_per_em = face->face->units_per_EM;
        font.ascent = static_cast<float>(face->face->ascender) / static_cast<float>(font.units_per_em);
        font.face = std::move(face);
        // The move into the result hands over the string's heap buffer, so the pointer the face
        // holds into it stays valid.
        return font;
    }
    return std::unexpected(std::string("không tìm thấy font Segoe UI/Arial"));
}

std::expected<TextFont, std::string> load_typed_text_font() {
    std::vector<std::filesystem::path> files = sys::typed_text_font_files();
    return load_typed_text_font_from(files);
}

std::string encode_text_line(const TextFont& font, std::string_view line, GlyphMap& glyphs) {
    std::string out;
    FT_Face face = font.face->face;
    for (char32_t c : decode_utf8(line)) {
        FT_UInt glyph = FT_Get_Char_Index(face, c);
        auto id = static_cast<std::uint16_t>(glyph);
        // Glyph 36 becomes 0024.
        out += fmt::format("{:04X}", id);
        // Characters that share a glyph, such as those the font lacks (all glyph 0), keep the
        // first character and advance recorded.
        if (glyphs.contains(id))
            continue;
        FT_Fixed advance = 0;
        // FT_LOAD_NO_SCALE gives the advance in font units, so no pixel size has to be set; a
        // failed lookup counts as width 0.
        if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0)
            advance = 0;
        glyphs.emplace(id, GlyphUse{c, static_cast<std::uint16_t>(advance)});
    }
    return out;
}

FontMetrics font_metrics(const TextFont& font) {
    FT_Face face = font.face->face;
    FontMetrics m{.ascender = face->ascender,
                  .descender = face->descender,
                  .cap_height = face->ascender,
                  .x_min = static_cast<int>(face->bbox.xMin),
                  .y_min = static_cast<int>(face->bbox.yMin),
                  .x_max = static_cast<int>(face->bbox.xMax),
                  .y_max = static_cast<int>(face->bbox.yMax)};
    // The capital height is in the OS/2 table from its version 2 on.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks an absent OS/2 table with version 0xFFFF, which would otherwise pass the test
    // for 2 or later; the ascender then stays as the capital height.
    if (os2 && os2->version >= 2 && os2->version != 0xFFFF && os2->sCapHeight > 0)
        m.cap_height = os2->sCapHeight;
    return m;
}

} // namespace orvi
