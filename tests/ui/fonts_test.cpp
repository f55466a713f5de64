// The shared atlas's families, sizes and text styles, built from real font files.

#include "ui/fonts.h"
#include "ui/text_style.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace orvi::ui {
namespace {

// An unopened path yields an empty vector rather than an error, so the tests check that the font
// files exist before they call this.
std::shared_ptr<const std::vector<unsigned char>> read(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::make_shared<std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
}

constexpr const char* regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Gives each test a fresh ImGui context and a registry. The registry is a member, so it is still
// alive when TearDown destroys the context that was attached to it.
class Atlas : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = ImGui::CreateContext();
        // ImGui's default display size is negative and NewFrame asserts on it, so a size is set
        // even though nothing is shown.
        ImGui::GetIO().DisplaySize = ImVec2(660, 440);
        // A null name keeps ImGui from reading or writing imgui.ini in the working directory of
        // the test run.
        ImGui::GetIO().IniFilename = nullptr;
        attach_font_registry(registry);
    }
    void TearDown() override { ImGui::DestroyContext(m_context); }

    // Sets the scale before install_fonts, which bakes each point size times pixels_per_point:
    // 13.5 at a scale of 2 becomes 27 pixels. install_fonts takes no registry and fills the one
    // attached in SetUp. Without with_bold there is neither data for "ui-bold" nor a mention of it
    // in the bold list.
    void install(float p, bool with_bold = true) {
        registry.pixels_per_point = p;
        FontDefinitions defs;
        defs.data["ui"] = read(regular);
        if (with_bold)
            defs.data["ui-bold"] = read(bold);
        defs.proportional = {"ui"};
        // As the island lists them: "ui-bold" only when a file was found for it.
        defs.bold = with_bold ? std::vector<std::string>{"ui-bold", "ui"} : std::vector<std::string>{"ui"};
        install_fonts(defs);
    }

    FontRegistry registry;

private:
    ImGuiContext* m_context = nullptr;
};

TEST_F(Atlas, BakesBothFamiliesWithVietnameseAndTheUiSymbols) {
    if (!std::filesystem::exists(regular) || !std::filesystem::exists(bold))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    install(1);
    EXPECT_FALSE(registry.uses_builtin);
    EXPECT_TRUE(registry.dirty);
    // One ImFont per baked size in each family. These are assertions because the lookups below
    // rely on the sizes being there.
    ASSERT_EQ(registry.fonts[Family::Proportional].size(), baked_font_sizes(Family::Proportional).size());
    ASSERT_EQ(registry.fonts[Family::Bold].size(), baked_font_sizes(Family::Bold).size());
    ImFont* body = registry.fonts[Family::Proportional][13.5f];
    // The body font is the atlas's first, so it is the context's default font.
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], body);
    // FindGlyphNoFallback gives null for a character the atlas lacks. FindGlyph would return the
    // fallback glyph and hide the gap.
    for (ImWchar c : {ImWchar(u'ệ'), ImWchar(u'Đ'), ImWchar(u'ử'), ImWchar(u'…'), ImWchar(u'✓'),
                      ImWchar(u'●'), ImWchar(u'▶'), ImWchar(u'★'), ImWchar(u'♪'), ImWchar(u'−')})
        EXPECT_NE(body->FindGlyphNoFallback(c), nullptr) << std::hex << c;
    // Bold and regular are different faces: the same text is wider in bold.
    ImFont* heading = registry.fonts[Family::Bold][18];
    ImFont* plain = registry.fonts[Family::Proportional][18];
    // The huge maximum width and the wrap width of 0 measure the text as one unbroken run.
    EXPECT_GT(heading->CalcTextSizeA(18, 1e9f, 0, "Ghi chú").x,
              plain->CalcTextSizeA(18, 1e9f, 0, "Ghi chú").x);
}

TEST_F(Atlas, BoldFallsBackToRegularAndMissingFilesToTheBuiltInFont) {
    if (!std::filesystem::exists(regular))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    install(1, false);
    EXPECT_FALSE(registry.uses_builtin);
    // Both families name "ui" but no data is given for it, so ImGui's built-in font has to serve
    // them. The second install on the same context also has to replace what the first one left in
    // the registry.
    FontDefinitions none;
    none.proportional = {"ui"};
    none.bold = {"ui"};
    install_fonts(none);
    EXPECT_TRUE(registry.uses_builtin);
    EXPECT_NE(choose_font(registry, Family::Bold, 13.5f).font, nullptr);

    // Without "ui" the symbol font is merged into ImGui's own one, never made the base font.
    FontDefinitions symbols_only;
    symbols_only.data["sym"] = read(regular);
    symbols_only.proportional = {"ui", "sym"};
    symbols_only.bold = {"ui", "sym"};
    install_fonts(symbols_only);
    EXPECT_TRUE(registry.uses_builtin);
    ImFont* body = choose_font(registry, Family::Proportional, 13.5f).font;
    ASSERT_NE(body, nullptr);
    // Two sources in one font: the built-in face and the merged "sym". ImGui's own face has no
    // 'ệ', so that glyph proves the merge, while the count proves that the built-in face is still
    // part of the font.
    EXPECT_EQ(body->ConfigDataCount, 2);
    EXPECT_NE(body->FindGlyphNoFallback(u'ệ'), nullptr);
    EXPECT_NE(body->FindGlyphNoFallback(u'A'), nullptr);
}

TEST_F(Atlas, PixelsPerPointRasterisesLargerAndKeepsPointSizes) {
    if (!std::filesystem::exists(regular) || !std::filesystem::exists(bold))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    install(2);
    // The face is rasterised at 13.5 · 2 = 27 pixels, and the global scale of 1 / 2 brings it back
    // to 13.5 points for layout.
    EXPECT_FLOAT_EQ(registry.fonts[Family::Proportional][13.5f]->FontSize, 27);
    EXPECT_FLOAT_EQ(ImGui::GetIO().FontGlobalScale, 0.5f);
    ImGui::NewFrame();
    // Bold 18 is baked at 36 pixels here; the global scale of 0.5 makes ImGui report 18, so
    // callers keep thinking in points.
    push_font(Family::Bold, 18);
    EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 18);
    pop_font();
    ImGui::EndFrame();
}

// Sizes 14 and 15 come from the same baked face and differ only in scale. A pop that restored the
// ImFont but not its scale would leave 15 where 14 is expected.
TEST_F(Atlas, PushFontAnySizeAndNestedPopsRestoreTheOuterSize) {
    if (!std::filesystem::exists(regular) || !std::filesystem::exists(bold))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    install(1);
    ImGui::NewFrame();
    float base = ImGui::GetFontSize();
    // With nothing pushed, the size is that of the atlas's first font, the 13.5 body.
    EXPECT_FLOAT_EQ(base, 13.5f);
    push_font(Family::Proportional, 14); // scaled down from the 15 baked size
    EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 14);
    push_font(Family::Proportional, 15); // the same face, at its baked size
    EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 15);
    push_text_style(TextStyle::Small);
    EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 11);
    pop_font();
    EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 15);
    pop_font();
    EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 14);
    pop_font();
    EXPECT_FLOAT_EQ(ImGui::GetFontSize(), base);
    // No baked size is large enough, so the biggest one is scaled up and the requested size still
    // comes out exactly.
    push_font(Family::Bold, 60); // beyond the biggest baked size
    EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 60);
    pop_font();
    ImGui::EndFrame();
}

TEST_F(Atlas, LargeBoldTextIsBakedAtItsOwnSizeNotScaledUp) {
    if (!std::filesystem::exists(regular) || !std::filesystem::exists(bold))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    install(1.5f);
    // The clock of the now tab and the share code: rasterised at their own pixel size.
    for (float size : {46.0f, 28.0f, 24.0f, 18.0f}) {
        // Starts at 0 so that the 1 expected below must have been written by font_for.
        float scale = 0;
        ImFont* font = font_for(Family::Bold, size, &scale);
        ASSERT_NE(font, nullptr) << size;
        EXPECT_FLOAT_EQ(scale, 1) << size;
        // At 1.5 pixels per point the four sizes are 69, 42, 36 and 27 pixels. A scale of 1 alone
        // would not show that the pixel density was applied.
        EXPECT_FLOAT_EQ(font->FontSize, size * 1.5f) << size;
    }
}

// Start-up bakes a few sizes at once and the rest on a thread of their own, into an atlas that
// replaces the first one between two frames.
TEST(FontBake, FewSizesAtOnceTheRestAdoptedFromTheBackground) {
    if (!std::filesystem::exists(regular) || !std::filesystem::exists(bold))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    FontRegistry registry;
    registry.atlas = std::make_unique<ImFontAtlas>();
    ImGuiContext* context = ImGui::CreateContext(registry.atlas.get());
    ImGui::GetIO().DisplaySize = ImVec2(660, 440);
    ImGui::GetIO().IniFilename = nullptr;
    attach_font_registry(registry);
    FontDefinitions defs;
    defs.data["ui"] = read(regular);
    defs.data["ui-bold"] = read(bold);
    defs.proportional = {"ui"};
    defs.bold = {"ui-bold", "ui"};

    install_fonts(defs, FontSizes{{12.5f, 13.5f}, {11, 13.5f}, {}});
    EXPECT_EQ(registry.fonts[Family::Proportional].size(), 2u);
    EXPECT_EQ(registry.fonts[Family::Bold].size(), 2u);
    ImFont* body = registry.fonts[Family::Proportional][13.5f];
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], body);
    EXPECT_NE(body->FindGlyphNoFallback(u'ệ'), nullptr);
    // Until the rest is there, bigger text is scaled from the biggest size there is.
    EXPECT_FLOAT_EQ(choose_font(registry, Family::Bold, 18).scale, 18 / 13.5f);
    // The atlas keeps its glyphs and alpha texture, not copies of the font files.
    for (const ImFontConfig& config : registry.atlas->ConfigData)
        EXPECT_EQ(config.FontData, nullptr);
    EXPECT_NE(registry.atlas->TexPixelsAlpha8, nullptr);

    registry.dirty = false;
    ImFontAtlas* first = registry.atlas.get();
    bake_fonts_in_background(defs, all_font_sizes());
    // Generous: the bake takes a fraction of a second even on a loaded machine.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!adopt_baked_fonts(registry) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(registry.atlas.get(), first);
    ImGui::GetIO().Fonts = registry.atlas.get();
    EXPECT_TRUE(registry.dirty);
    EXPECT_FALSE(adopt_baked_fonts(registry)); // taken once
    EXPECT_EQ(registry.fonts[Family::Proportional].size(), baked_font_sizes(Family::Proportional).size());
    EXPECT_EQ(registry.fonts[Family::Bold].size(), baked_font_sizes(Family::Bold).size());
    EXPECT_EQ(registry.atlas->Fonts[0], registry.fonts[Family::Proportional][13.5f]);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    registry.atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
    EXPECT_NE(pixels, nullptr);
    EXPECT_GT(width * height, 0);

    ImGui::NewFrame();
    push_font(Family::Bold, 18);
    EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 18);
    EXPECT_EQ(ImGui::GetFont()->ContainerAtlas, registry.atlas.get());
    EXPECT_FLOAT_EQ(ImGui::GetFont()->FontSize, 18); // its own size, not scaled
    pop_font();
    ImGui::EndFrame();
    ImGui::DestroyContext(context);
}

TEST(ChooseFont, SmallestBakedSizeAtOrAboveTheRequest) {
    FontRegistry registry;
    // Unbuilt fonts are enough, since only their addresses are compared. Their FontSize is 0, so
    // the expected scales have to come from the sizes used as keys.
    ImFont a, b, c;
    registry.fonts[Family::Proportional] = {{11, &a}, {13.5f, &b}, {18, &c}};
    // A request of 12 takes the next size up and shrinks it by 12 / 13.5. Below the smallest, 9
    // shrinks the 11; above the largest, 30 stretches the 18 by 30 / 18, the one case with a scale
    // over 1.
    struct Case {
        float size;
        ImFont* font;
        float scale;
    } cases[] = {{11, &a, 1}, {12, &b, 12 / 13.5f}, {13.5f, &b, 1}, {9, &a, 9 / 11.0f}, {30, &c, 30 / 18.0f}};
    for (const auto& k : cases) {
        auto choice = choose_font(registry, Family::Proportional, k.size);
        EXPECT_EQ(choice.font, k.font) << k.size;
        EXPECT_FLOAT_EQ(choice.scale, k.scale) << k.size;
    }
    // A family with no baked sizes gives a null font, so callers have to check for it.
    EXPECT_EQ(choose_font(registry, Family::Bold, 13).font, nullptr);
}

// These sizes are exact in binary floating point, so plain equality is enough. Monospace has no
// face of its own and shares the proportional family.
TEST(TextStyles, TheFiveStyles) {
    EXPECT_EQ(text_style_font(TextStyle::Small).size, 11);
    EXPECT_EQ(text_style_font(TextStyle::Body).size, 13.5f);
    EXPECT_EQ(text_style_font(TextStyle::Button).size, 13);
    EXPECT_EQ(text_style_font(TextStyle::Heading).size, 18);
    EXPECT_EQ(text_style_font(TextStyle::Heading).family, Family::Bold);
    EXPECT_EQ(text_style_font(TextStyle::Monospace).family, Family::Proportional);
}

} // namespace
} // namespace orvi::ui
