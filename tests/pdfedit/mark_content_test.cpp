/*
 * Pins down the pieces that turn annotations into PDF page content: number and colour formatting,
 * mapping of displayed positions into the page box, line splitting, glyph encoding and the
 * ToUnicode map. page_mark_content brings them together, taking marks, a box, a rotation and an
 * optional font, and collecting the glyphs it used in a GlyphMap that to_unicode_cmap can later
 * write out. Expected strings are compared literally, so a change in spacing or operator order
 * shows up here. The font tests share one loaded font and need a usable TrueType file on the
 * system.
 */
#include "pdfedit/font_objects.h"
#include "pdfedit/mark_content.h"
#include "pdfedit/page_attrs.h"
#include "pdfedit/pdf_number.h"
#include "pdfedit/rotated_point.h"
#include "pdfedit/text_font.h"
#include "sys/typed_text_fonts.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvi {
namespace {

namespace fs = std::filesystem;

// Values are rounded to three decimals and then stripped: 1/255 = 0.00392 becomes 0.004, and
// 841.9999 becomes 842. A small negative rounds to plain 0 with no minus sign, and infinity and
// NaN become 0, since PDF syntax has no way to write them.
TEST(PdfNumber, ThreeDecimalsWithoutTrailingZeros) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {12, "12"},       {0.35f, "0.35"},   {1 / 255.0f, "0.004"},  {2.5f, "2.5"}, {-0.0004f, "0"},
        {0, "0"},         {-3.25f, "-3.25"}, {100, "100"},           {841.9999f, "842"},
        {std::numeric_limits<float>::infinity(), "0"}, {std::nanf(""), "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdf_number(c.value), c.text) << c.value;
    // A channel is divided by 255 before formatting: 128 / 255 = 0.50196 gives 0.502.
    EXPECT_EQ(pdf_rgb({255, 0, 128}), "1 0 0.502");
    EXPECT_EQ(pdf_rgb({0xDC, 0x1E, 0x28}), "0.863 0.118 0.157");
}

// u runs right and v runs down on the displayed page, while PDF y runs up. Unrotated, (0.5, 0.25)
// is x = 10 + 0.5 * 100 = 60 and y = 220 - 0.25 * 200 = 170. At 90 the axes swap: u climbs the
// box's height and v crosses its width, so (1, 0) lands on (10, 220).
TEST(MapRotatedPoint, DisplayedCornersLandOnTheBoxCorners) {
    const PdfBox box{10, 20, 110, 220}; // 100 wide, 200 high
    struct Case {
        int rotation;
        float u, v;
        PdfPoint at;
    } cases[] = {
        {0, 0, 0, {10, 220}},   {0, 1, 1, {110, 20}},   {0, 0.5f, 0.25f, {60, 170}},
        {90, 0, 0, {10, 20}},   {90, 1, 0, {10, 220}},  {90, 0, 1, {110, 20}},
        {180, 0, 0, {110, 20}}, {180, 1, 1, {10, 220}},
        {270, 0, 0, {110, 220}}, {270, 1, 1, {10, 20}},
        {45, 0, 0, {10, 220}}, // any other rotation counts as none
    };
    for (const Case& c : cases)
        EXPECT_EQ(map_rotated_point(box, c.rotation, c.u, c.v), c.at) << c.rotation << " " << c.u << "," << c.v;
}

// Angles wrap into one turn and then drop to the quarter below: 359 gives 270, and -90 wraps to
// 270. The huge values fit a clamp to 32-bit int before wrapping: 2147483647 leaves 127, so 90,
// and -2147483648 wraps to 232, so 180. Unclamped, 1e20 would leave 280 and give 270.
TEST(PageRotation, NumbersBecomeQuarterTurns) {
    struct Case {
        double value;
        int rotation;
    } cases[] = {{0, 0}, {90, 90}, {450, 90}, {-90, 270}, {100, 90}, {359, 270}, {180.5, 180},
                 {-360, 0}, {1e20, 90}, {-1e20, 180}, {std::nan(""), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(rotation_of_number(c.value), c.rotation) << c.value;
}

TEST(TypedTextLines, SplitAsTheAnnotatorDrawsThem) {
    using Lines = std::vector<std::string_view>;
    // A newline ends a line and does not open another, so empty text has no lines and a single
    // newline has one empty line. The results are views into the argument, which must outlive
    // them.
    EXPECT_EQ(typed_text_lines(""), Lines{});
    EXPECT_EQ(typed_text_lines("a"), Lines{"a"});
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(typed_text_lines("a\r\nb\n"), (Lines{"a", "b"}));
    EXPECT_EQ(typed_text_lines("a\n\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(typed_text_lines("\n"), Lines{""});
    EXPECT_EQ(typed_text_lines("a\rb"), Lines{"a\rb"}) << "a lone carriage return stays";
}

TEST(ToUnicodeMap, BlocksOfAHundredAndSurrogatePairs) {
    GlyphMap glyphs;
    // One hundred entries is the most that one bfchar block may hold, so this map fills a block
    // exactly. Glyph 1 maps to 'A' + 1, hence the pair <0001> <0042>.
    for (std::uint16_t g = 1; g <= 100; ++g)
        glyphs[g] = {static_cast<char32_t>('A' + g % 26), 500};
    std::string one_block = to_unicode_cmap(glyphs);
    // The marker is 18 characters long with its newline, so this measures the fixed header up to
    // and including it.
    EXPECT_EQ(one_block.substr(0, one_block.find("endcodespacerange\n") + 18).size(), 238u);
    EXPECT_NE(one_block.find("\n100 beginbfchar\n<0001> <0042>\n"), std::string::npos);
    EXPECT_EQ(one_block.find("beginbfchar", one_block.find("beginbfchar") + 1), std::string::npos);
    EXPECT_TRUE(one_block.ends_with("endbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n"));

    // Fifty more glyphs force a second block starting at 101 = 0x65. U+1F600 lies beyond 16 bits:
    // 0x1F600 - 0x10000 = 0xF600 splits into D83D and DE00.
    for (std::uint16_t g = 101; g <= 150; ++g)
        glyphs[g] = {U'😀', 1000};
    std::string two_blocks = to_unicode_cmap(glyphs);
    EXPECT_NE(two_blocks.find("endbfchar\n50 beginbfchar\n<0065> <D83DDE00>\n"), std::string::npos);

    // An empty map leaves the block out, not a block with a count of zero.
    EXPECT_EQ(to_unicode_cmap({}).find("beginbfchar"), std::string::npos);
}

class TextFontTest : public ::testing::Test {
protected:
    // Loads the font once for all tests of the suite, which owns it until TearDownTestSuite. If
    // loading fails the pointer stays null, and deleting null does nothing.
    static void SetUpTestSuite() {
        auto loaded = load_typed_text_font();
        ASSERT_TRUE(loaded) << loaded.error();
        font = new TextFont(std::move(*loaded));
    }
    static void TearDownTestSuite() { delete font; }
    static TextFont* font;
};
TextFont* TextFontTest::font = nullptr;

TEST_F(TextFontTest, TheSystemHasATrueTypeFileForArialAtLeast) {
    std::vector<fs::path> files = sys::typed_text_font_files();
    ASSERT_FALSE(files.empty()) << "fonts-liberation2 stands in for Arial";
    for (const fs::path& file : files)
        EXPECT_EQ(file.extension(), ".ttf") << file;
    // The ascent is a fraction of the font size, not a value in font units; the baseline test
    // multiplies it by 14 on that basis.
    EXPECT_GT(font->ascent, 0.5f);
    EXPECT_LT(font->ascent, 1.2f);
}

TEST_F(TextFontTest, GlyphStringsAndTheFirstCharacterOfEachGlyph) {
    GlyphMap glyphs;
    EXPECT_EQ(encode_text_line(*font, "", glyphs), "");
    EXPECT_TRUE(glyphs.empty());

    std::string aa = encode_text_line(*font, "AA", glyphs);
    // A glyph is written as four hex digits, so two letters take eight. The repeated letter adds
    // one entry to the map, not two.
    ASSERT_EQ(aa.size(), 8u);
    EXPECT_EQ(aa.substr(0, 4), aa.substr(4));
    EXPECT_NE(aa.substr(0, 4), "0000");
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs.begin()->second.first_char, U'A');
    EXPECT_GT(glyphs.begin()->second.advance, 0);

    // A private-use character is in no text font: glyph 0, which keeps the first one met.
    EXPECT_EQ(encode_text_line(*font, "\xEE\x80\x80\xEE\x80\x81", glyphs), "00000000");
    EXPECT_EQ(glyphs.at(0).first_char, U'\uE000');
    std::string viet = encode_text_line(*font, "Việt", glyphs);
    // "Việt" takes six bytes in UTF-8 but gives four glyphs, so the text is decoded before glyphs
    // are looked up.
    EXPECT_EQ(viet.size(), 16u);
    EXPECT_EQ(viet.find("0000"), std::string::npos) << "the font has Vietnamese letters";
}

TEST_F(TextFontTest, TypedTextBaselineAndLineStep) {
    GlyphMap glyphs;
    std::vector<Annotation> marks{{Annotation::TypedText{"A\nB", 0, 0, 14, {0, 0, 0}}}};
    PageMarkContent page = page_mark_content(marks, PdfBox{}, 0, font, glyphs);
    EXPECT_TRUE(page.uses_font);
    EXPECT_FALSE(page.uses_highlight);
    // The mark's position is the top of the text, so the first baseline lies one ascent below the
    // box top of 842. The next line is 14 * 1.25 = 17.5 lower.
    float first = 842 - 14 * font->ascent;
    EXPECT_NE(page.content.find(fmt::format("BT /OrviF 14 Tf 0 0 0 rg 1 0 0 1 0 {} Tm <", pdf_number(first))),
              std::string::npos)
        << page.content;
    EXPECT_NE(page.content.find(fmt::format("1 0 0 1 0 {} Tm", pdf_number(first - 17.5f))), std::string::npos)
        << page.content;

    // On a page shown a quarter turn round, the text turns with it.
    PageMarkContent turned = page_mark_content(marks, PdfBox{}, 90, font, glyphs);
    // This matrix points the text's direction up the unrotated page, which reads left to right
    // once the page is shown turned by 90.
    EXPECT_NE(turned.content.find(" 0 1 -1 0 "), std::string::npos) << turned.content;
}

TEST_F(TextFontTest, LoadingTriesTheFilesInOrder) {
    testing::TempDir dir;
    testing::write_file(dir / "garbage.ttf", "not a font at all");
    std::vector<fs::path> none{dir / "missing.ttf"};
    EXPECT_EQ(load_typed_text_font_from(none).error(), "không tìm thấy font Segoe UI/Arial");
    // A missing file is passed over, but the first one that can be read decides the outcome, even
    // with a good font after it.
    std::vector<fs::path> garbage_first{dir / "missing.ttf", dir / "garbage.ttf", sys::typed_text_font_files()[0]};
    auto failed = load_typed_text_font_from(garbage_first);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error(), "không tìm thấy font Segoe UI/Arial") << "the parser's text; later files not tried";
    std::vector<fs::path> real{dir / "missing.ttf", sys::typed_text_font_files()[0]};
    EXPECT_TRUE(load_typed_text_font_from(real));
}

TEST(PenAndHighlightContent, WrittenInTheBoxOfTheDisplayedPage) {
    GlyphMap glyphs;
    std::vector<Annotation> marks{
        {Annotation::Pen{{{0, 0}, {1, 1}}, 2.5f, {255, 0, 0}}},
        {Annotation::Pen{{{0.5f, 0.5f}}, 2.5f, {255, 0, 0}}}, // one point: nothing
        {Annotation::Highlight{0, 0, 0.5f, 0.5f, {0xFF, 0xD2, 0}}},
        {Annotation::TypedText{"no font", 0, 0, 12, {0, 0, 0}}}, // no font: nothing
    };
    PageMarkContent page = page_mark_content(marks, PdfBox{0, 0, 200, 100}, 90, nullptr, glyphs);
    // The leading Q closes a q that has to stand before the page's old content, so that content's
    // graphics state cannot shift the marks. The highlight has its own q and Q to keep its /OrviHL
    // state from later marks. At rotation 90, x = v * 200 and y = u * 100, so the corner (0.5, 0)
    // becomes 0 50.
    EXPECT_EQ(page.content, "Q q\n"
                            "1 0 0 RG 2.5 w 1 J 1 j\n0 0 m\n200 100 l\nS\n"
                            "q /OrviHL gs 1 0.824 0 rg\n0 0 m\n0 50 l\n100 50 l\n100 0 l\nh f Q\n"
                            "Q\n");
    // The flags follow what was written, not what was asked for: a text mark is in the list, yet
    // without a font it leaves uses_font false.
    EXPECT_TRUE(page.uses_highlight);
    EXPECT_FALSE(page.uses_font);
}

} // namespace
} // namespace orvi
