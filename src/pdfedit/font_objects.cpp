/*
 * Builds the PDF objects that embed a font and let page content address its glyphs by number. The
 * objects are made from the bottom up, each referring to earlier ones: font file, descriptor,
 * glyph font, character map and finally the composite font whose id is returned. Code, CID and
 * glyph number are the same value throughout, so no mapping table is needed for drawing. The glyph
 * map supplies what differs per glyph: the advance for the widths and a character for text
 * extraction.
 */
#include "pdfedit/font_objects.h"

#include <fmt/format.h>

#include <iterator>

namespace orvi {

namespace {

constexpr std::string_view cmap_header = "/CIDInit /ProcSet findresource begin\n"
                                         "12 dict begin\n"
                                         "begincmap\n"
                                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                                         "/CMapName /Adobe-Identity-UCS def\n"
                                         "/CMapType 2 def\n"
                                         "1 begincodespacerange\n"
                                         "<0000> <FFFF>\n"
                                         "endcodespacerange\n";
// Pins the exact length of the header, so an accidental edit such as a lost line break stops the
// build.
static_assert(cmap_header.size() == 238);
constexpr std::string_view cmap_trailer = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
// The CMap format allows at most 100 entries in one bfchar block.
constexpr std::size_t cmap_block = 100;

std::string utf16_hex(char32_t c) {
    if (c < 0x10000)
        return fmt::format("{:04X}", static_cast<unsigned>(c));
    // Characters beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600, whose upper bits
    // give D83D and whose lower ten bits give DE00, so the result is "D83DDE00".
    char32_t v = c - 0x10000;
    return fmt::format("{:04X}{:04X}", static_cast<unsigned>(0xD800 + (v >> 10)),
                       static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
}

// Three decimals at most, with trailing zeros trimmed, so 500.000 is written as 500.
QPDFObjectHandle real(double value) { return QPDFObjectHandle::newReal(value, 3, true); }

QPDFObjectHandle dict(std::initializer_list<std::pair<const char*, QPDFObjectHandle>> entries) {
    QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
    for (const auto& [key, value] : entries)
        d.replaceKey(key, value);
    return d;
}

QPDFObjectHandle name(const char* n) { return QPDFObjectHandle::newName(n); }
QPDFObjectHandle integer(long long v) { return QPDFObjectHandle::newInteger(v); }

} // namespace

std::string to_unicode_cmap(const GlyphMap& glyphs) {
    std::string cmap(cmap_header);
    auto it = glyphs.begin();
    while (it != glyphs.end()) {
        // Each block announces its entry count up front, so the last one takes what remains: 250
        // glyphs give blocks of 100, 100 and 50. An empty map gives no block at all, just header
        // and trailer.
        std::size_t count = std::min<std::size_t>(cmap_block, static_cast<std::size_t>(std::distance(it, glyphs.end())));
        cmap += fmt::format("{} beginbfchar\n", count);
        // The inner loop advances the outer iterator too, which is what brings the outer loop to
        // its end.
        for (std::size_t i = 0; i < count; ++i, ++it)
            cmap += fmt::format("<{:04X}> <{}>\n", it->first, utf16_hex(it->second.first_char));
        cmap += "endbfchar\n";
    }
    cmap += cmap_trailer;
    return cmap;
}

QPDFObjGen add_font_objects(QPDF& pdf, const TextFont& font, const GlyphMap& glyphs) {
    // PDF font measures are in thousandths of the em. With 2048 units per em, an advance of 1024
    // becomes 500.
    const double s = 1000.0 / font.units_per_em;
    const FontMetrics m = font_metrics(font);

    // Streams go out without a filter; the final write compresses every such stream.
    QPDFObjectHandle file = pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, font.bytes));
    // This is the length of the font program before compression, so it stays right when the writer
    // adds a filter.
    file.getDict().replaceKey("/Length1", integer(static_cast<long long>(font.bytes.size())));

    QPDFObjectHandle bbox = QPDFObjectHandle::newArray();
    for (int v : {m.x_min, m.y_min, m.x_max, m.y_max})
        bbox.appendItem(real(v * s));
    QPDFObjectHandle descriptor = pdf.makeIndirectObject(dict({
        {"/Type", name("/FontDescriptor")},
        {"/FontName", name(typed_text_font_name)},
        {"/Flags", integer(32)},
        {"/FontBBox", bbox},
        {"/ItalicAngle", integer(0)},
        {"/Ascent", real(m.ascender * s)},
        {"/Descent", real(m.descender * s)},
        {"/CapHeight", real(m.cap_height * s)},
        {"/StemV", integer(80)},
        {"/FontFile2", file},
    }));

    QPDFObjectHandle widths = QPDFObjectHandle::newArray();
    // Each glyph adds its number and a one-element array, for example 36 [500]. Glyphs not listed
    // take the default width /DW.
    for (const auto& [glyph, use] : glyphs) {
        widths.appendItem(integer(glyph));
        widths.appendItem(QPDFObjectHandle::newArray({real(use.advance * s)}));
    }
    // The identity map makes a CID select the glyph of the same number in the embedded file.
    QPDFObjectHandle descendant = pdf.makeIndirectObject(dict({
        {"/Type", name("/Font")},
        {"/Subtype", name("/CIDFontType2")},
        {"/BaseFont", name(typed_text_font_name)},
        {"/CIDSystemInfo", dict({{"/Registry", QPDFObjectHandle::newString("Adobe")},
                                 {"/Ordering", QPDFObjectHandle::newString("Identity")},
                                 {"/Supplement", integer(0)}})},
        {"/FontDescriptor", descriptor},
        {"/DW", integer(1000)},
        {"/W", widths},
        {"/CIDToGIDMap", name("/Identity")},
    }));

    // Since the codes are glyph numbers, readers need this map to turn copied or searched text
    // back into characters.
    QPDFObjectHandle to_unicode = pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, to_unicode_cmap(glyphs)));

    // Identity-H reads the content's strings as two-byte codes and uses each directly as a CID,
    // matching the four-digit codes in the character map.
    QPDFObjectHandle type0 = pdf.makeIndirectObject(dict({
        {"/Type", name("/Font")},
        {"/Subtype", name("/Type0")},
        {"/BaseFont", name(typed_text_font_name)},
        {"/Encoding", name("/Identity-H")},
        {"/DescendantFonts", QPDFObjectHandle::newArray({descendant})},
        {"/ToUnicode", to_unicode},
    }));
    return type0.getObjGen();
}

} // namespace orvi
