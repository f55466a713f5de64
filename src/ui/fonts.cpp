#include "ui/fonts.h"

#include "sys/free_memory.h"

#include <imgui_freetype.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <thread>

namespace orvi::ui {

namespace {

// Vietnamese, Latin-1, general punctuation and the symbols the island draws.
void build_ranges(ImVector<ImWchar>& out) {
    ImFontGlyphRangesBuilder builder;
    ImFontAtlas scratch;
    builder.AddRanges(scratch.GetGlyphRangesDefault());
    builder.AddRanges(scratch.GetGlyphRangesVietnamese());
    static const ImWchar extra[] = {
        0x0100, 0x017F, // Latin Extended-A
        0x2010, 0x2027, // dashes, quotes, bullet, …
        0x2030, 0x203A, // ‰ ′ ″ ‹ ›
        0x2190, 0x2195, // arrows
        0x2212, 0x2212, // − on the water tracker's minus button
        0x21BB, 0x21BB, // ↻
        0x23ED, 0x23EE, // ⏭ ⏮
        0x23F5, 0x23F5, // ⏵
        0x23F8, 0x23F8, // ⏸
        0x25B6, 0x25B6, // ▶
        0x25C0, 0x25C0, // ◀
        0x25CB, 0x25CB, // ○
        0x25CF, 0x25CF, // ●
        0x2605, 0x2606, // ★ ☆
        0x266A, 0x266A, // ♪
        0x2713, 0x2716, // ✓ ✔ ✕ ✖
        0x27F3, 0x27F3, // ⟳ on the page arranger
        0,
    };
    builder.AddRanges(extra);
    builder.BuildRanges(&out);
}

// A face's vertical metrics and advances in its own units, read by FreeType as the PDF writer
// reads them.
class FaceMetrics {
public:
    explicit FaceMetrics(const std::vector<unsigned char>& bytes) {
        if (FT_Init_FreeType(&m_library) != 0)
            return;
        if (FT_New_Memory_Face(m_library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &m_face) != 0)
            m_face = nullptr;
    }
    ~FaceMetrics() {
        if (m_face)
            FT_Done_Face(m_face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    FaceMetrics(const FaceMetrics&) = delete;
    FaceMetrics& operator=(const FaceMetrics&) = delete;

    bool valid() const { return m_face && m_face->units_per_EM > 0 && m_face->ascender > m_face->descender; }
    float em() const { return static_cast<float>(m_face->units_per_EM); }
    float ascender() const { return static_cast<float>(m_face->ascender); }
    float descender() const { return static_cast<float>(m_face->descender); }
    // FreeType's builder sizes a face by ascent plus descent: the pixel size whose em is `em_px`.
    float size_for_em(float em_px) const { return em_px * (ascender() - descender()) / em(); }
    float advance(ImWchar c) const {
        FT_Fixed units = 0;
        FT_UInt glyph = FT_Get_Char_Index(m_face, c);
        if (FT_Get_Advance(m_face, glyph, FT_LOAD_NO_SCALE, &units) != 0)
            return 0;
        return static_cast<float>(units);
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// The builder rounds every advance up to whole pixels of the baked size, which scaled text adds up
// line by line: the face's own advances and vertical metrics are put back, so that a line is as
// wide and its baseline as low as in the PDF.
void use_exact_metrics(ImFont* font, const FaceMetrics& face, float em_px) {
    float unit = em_px / face.em();
    // The builder put each glyph below a baseline at the ascent rounded to whole pixels.
    float baseline_shift = face.ascender() * unit - std::round(font->Ascent);
    for (ImFontGlyph& glyph : font->Glyphs) {
        glyph.Y0 += baseline_shift;
        glyph.Y1 += baseline_shift;
        if (glyph.Codepoint != '\t') // the toolkit's own: four spaces
            glyph.AdvanceX = face.advance(static_cast<ImWchar>(glyph.Codepoint)) * unit;
    }
    font->Ascent = face.ascender() * unit;
    font->Descent = face.descender() * unit;
    font->BuildLookupTable();
}

} // namespace

// Above this size only Basic Latin is baked.
constexpr float large_size = 24;

const std::vector<float>& baked_font_sizes(Family family) {
    static const std::vector<float> proportional{11, 12.5f, 13.5f, 15, 18, 24};
    // The large bold sizes are baked too (the clock at 46, the share code at 28): scaled up from
    // a smaller one they draw blurred.
    static const std::vector<float> bold{11, 13.5f, 15, 18, 24, 28, 46};
    // Typed text is drawn at the page's zoom times its size: sizes in between are scaled.
    static const std::vector<float> typed_text{12, 16, 20, 28, 40};
    switch (family) {
    case Family::Bold:
        return bold;
    case Family::TypedText:
        return typed_text;
    case Family::Proportional:
        break;
    }
    return proportional;
}

void attach_font_registry(FontRegistry& registry) {
    ImGui::GetIO().UserData = &registry;
}

FontRegistry* current_font_registry() {
    if (!ImGui::GetCurrentContext())
        return nullptr;
    return static_cast<FontRegistry*>(ImGui::GetIO().UserData);
}

FontSizes all_font_sizes() {
    return {baked_font_sizes(Family::Proportional), baked_font_sizes(Family::Bold),
            baked_font_sizes(Family::TypedText)};
}

namespace {

struct BakedFonts {
    std::map<Family, std::map<float, ImFont*>> fonts;
    bool uses_builtin = false;
};

// Once built, the atlas needs no font file again: its entries stay (the fonts' names and metrics
// point into them) and so does the alpha texture, so it is never built again. The files it was
// lent are let go, and what it owns (ImGui's own font) is freed.
void let_go_of_font_files(ImFontAtlas& atlas, const std::vector<const void*>& lent) {
    for (ImFontConfig& config : atlas.ConfigData) {
        bool borrowed = std::find(lent.begin(), lent.end(), config.FontData) != lent.end();
        if (config.FontData && config.FontDataOwnedByAtlas && !borrowed)
            IM_FREE(config.FontData);
        config.FontData = nullptr;
        config.FontDataSize = 0;
    }
}

// Fills the empty `atlas` with the families of `defs` at `sizes` and builds it. Touches no ImGui
// context, so it runs on any thread.
BakedFonts bake(ImFontAtlas& atlas, const FontDefinitions& defs, const FontSizes& sizes,
                const ImVector<ImWchar>& ranges, float p) {
    BakedFonts baked;
    std::vector<const void*> lent;
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    auto has_data = [&](const std::string& name) {
        auto it = defs.data.find(name);
        return it != defs.data.end() && it->second && !it->second->empty();
    };
    auto add_family = [&](Family family, const std::vector<std::string>& names, float size,
                          float pixel_size = 0) {
        ImFont* font = nullptr;
        if (names.empty() || !has_data(names.front())) {
            // No file for the family's first font: ImGui's own font keeps Latin text drawable and
            // the family's other fonts are merged into it.
            ImFontConfig config;
            config.SizePixels = std::round(size * p);
            font = atlas.AddFontDefault(&config);
            baked.uses_builtin = true;
        }
        for (const auto& name : names) {
            if (!has_data(name))
                continue;
            const auto& bytes = defs.data.at(name);
            ImFontConfig config;
            // Marked as the atlas's own so that ImGui does not copy the file for every size; it
            // is only lent until the build is done (let_go_of_font_files), and `defs` outlives that.
            config.FontDataOwnedByAtlas = true;
            lent.push_back(bytes->data());
            config.MergeMode = font != nullptr;
            config.OversampleH = config.OversampleV = 1;
            // The large sizes draw figures (the clock, the share code): Basic Latin is plenty, and
            // their atlas space stays small.
            static const ImWchar basic_latin[] = {0x0020, 0x007E, 0};
            config.GlyphRanges = size > large_size ? basic_latin : ranges.Data;
            if (family == Family::TypedText)
                config.GlyphRanges = ranges.Data; // any letter may be typed, at any size
            ImFont* added = atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes->data()),
                                                       static_cast<int>(bytes->size()),
                                                       pixel_size > 0 ? pixel_size : size * p, &config);
            if (!font)
                font = added;
        }
        baked.fonts[family][size] = font;
    };
    // The body size of the proportional family first: the atlas's first font is the default one.
    std::vector<float> proportional = sizes.proportional;
    std::stable_partition(proportional.begin(), proportional.end(), [](float size) { return size == 13.5f; });
    for (float size : proportional)
        add_family(Family::Proportional, defs.proportional, size);
    for (float size : sizes.bold)
        add_family(Family::Bold, defs.bold.empty() ? defs.proportional : defs.bold, size);
    // Typed text: its one face at em sizes, or the proportional family when it has no file.
    std::unique_ptr<FaceMetrics> typed;
    if (defs.typed_text.size() == 1 && !sizes.typed_text.empty()) {
        auto it = defs.data.find(defs.typed_text.front());
        if (it != defs.data.end() && it->second && !it->second->empty()) {
            typed = std::make_unique<FaceMetrics>(*it->second);
            if (!typed->valid())
                typed.reset();
        }
    }
    if (typed)
        for (float size : sizes.typed_text)
            add_family(Family::TypedText, defs.typed_text, size, typed->size_for_em(size * p));
    atlas.Build();
    let_go_of_font_files(atlas, lent);
    if (typed)
        for (auto& [size, font] : baked.fonts[Family::TypedText])
            use_exact_metrics(font, *typed, size * p);
    return baked;
}

} // namespace

struct FontBake {
    std::atomic<bool> done = false;
    std::unique_ptr<ImFontAtlas> atlas = std::make_unique<ImFontAtlas>();
    BakedFonts baked;
    FontDefinitions defs; // what an early bake found
    float pixels_per_point = 1;
};

void install_fonts(const FontDefinitions& defs) {
    install_fonts(defs, all_font_sizes());
}

void install_fonts(const FontDefinitions& defs, const FontSizes& sizes) {
    FontRegistry* registry = current_font_registry();
    if (!registry)
        return;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    atlas->Clear();
    if (registry->ranges.empty())
        build_ranges(registry->ranges);
    float p = registry->pixels_per_point > 0 ? registry->pixels_per_point : 1;
    BakedFonts baked = bake(*atlas, defs, sizes, registry->ranges, p);
    registry->fonts = std::move(baked.fonts);
    registry->uses_builtin = baked.uses_builtin;
    ImGui::GetIO().FontGlobalScale = 1.0f / p;
    registry->dirty = true;
}

void bake_fonts_in_background(const FontDefinitions& defs, const FontSizes& sizes) {
    FontRegistry* registry = current_font_registry();
    if (!registry)
        return;
    if (registry->ranges.empty())
        build_ranges(registry->ranges);
    auto job = std::make_shared<FontBake>();
    registry->bake = job;
    float p = registry->pixels_per_point > 0 ? registry->pixels_per_point : 1;
    std::thread([job, defs, sizes, ranges = registry->ranges, p] {
        job->baked = bake(*job->atlas, defs, sizes, ranges, p);
        // The rasteriser's scratch is gone: its pages go back to the system.
        sys::return_free_memory();
        job->done.store(true, std::memory_order_release);
    }).detach();
}

EarlyFonts bake_fonts_early(std::function<FontDefinitions()> make, const FontSizes& sizes,
                            float pixels_per_point) {
    auto job = std::make_shared<FontBake>();
    job->pixels_per_point = pixels_per_point;
    std::packaged_task<void()> task([job, make = std::move(make), sizes] {
        job->defs = make();
        ImVector<ImWchar> ranges;
        build_ranges(ranges);
        job->baked = bake(*job->atlas, job->defs, sizes, ranges, job->pixels_per_point);
        job->done.store(true, std::memory_order_release);
    });
    EarlyFonts early{job, task.get_future().share()};
    std::thread(std::move(task)).detach();
    return early;
}

std::optional<FontDefinitions> install_early_fonts(const EarlyFonts& early) {
    FontRegistry* registry = current_font_registry();
    if (!registry || !early.bake || !registry->atlas || ImGui::GetIO().Fonts != registry->atlas.get())
        return std::nullopt;
    early.ready.wait();
    FontBake& job = *early.bake;
    float p = registry->pixels_per_point > 0 ? registry->pixels_per_point : 1;
    if (job.pixels_per_point != p || !job.atlas)
        return std::nullopt;
    registry->atlas = std::move(job.atlas);
    ImGui::GetIO().Fonts = registry->atlas.get();
    registry->fonts = std::move(job.baked.fonts);
    registry->uses_builtin = job.baked.uses_builtin;
    ImGui::GetIO().FontGlobalScale = 1.0f / p;
    registry->dirty = true;
    return std::move(job.defs);
}

bool adopt_baked_fonts(FontRegistry& registry) {
    if (!registry.bake || !registry.bake->done.load(std::memory_order_acquire))
        return false;
    auto job = std::move(registry.bake);
    registry.atlas = std::move(job->atlas);
    registry.fonts = std::move(job->baked.fonts);
    registry.uses_builtin = job->baked.uses_builtin;
    registry.dirty = true;
    // The first atlas is gone.
    sys::return_free_memory();
    return true;
}

FontChoice choose_font(const FontRegistry& registry, Family family, float size) {
    auto it = registry.fonts.find(family);
    if (family == Family::TypedText && (it == registry.fonts.end() || it->second.empty()))
        it = registry.fonts.find(Family::Proportional);
    if (it == registry.fonts.end() || it->second.empty())
        return {};
    // The smallest baked size at or above the request: scaling down keeps glyphs sharp.
    auto found = it->second.lower_bound(size);
    if (found == it->second.end())
        found = std::prev(found);
    return {found->second, size / found->first};
}

} // namespace orvi::ui
