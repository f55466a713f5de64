// The "Hiện tại" blocks drawn into a headless GUI context, clicked with a simulated mouse.

#include "now_ui/now_panel.h"

#include "now_ui/media_glyph.h"
#include "ui/paint.h"

#include "support/imgui_headless.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <vector>

namespace orvi {
namespace {

constexpr float panel_width = 600;
constexpr float padding = 8; // the default window padding

class NowPanelTest : public ::testing::Test {
protected:
    // The blocks are laid out with ImGui's default window padding.
    void SetUp() override { ImGui::GetStyle().WindowPadding = ImVec2(padding, padding); }

    testing::HeadlessImGui gui{ImVec2(800, 600)};

    // One frame of a fixed window with `draw` inside; returns the window's draw list copy.
    template <typename F>
    std::vector<ImDrawVert> frame(F draw, ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
        ImGuiIO &io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(panel_width, 300));
        ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        draw();
        ImDrawList *list = ImGui::GetWindowDrawList();
        std::vector<ImDrawVert> vertices(list->VtxBuffer.begin(), list->VtxBuffer.end());
        ImGui::End();
        ImGui::Render();
        return vertices;
    }

    // Clicks at (x, y): hover, press, release.
    template <typename F> void click(F draw, ImVec2 at) {
        frame(draw, at, false);
        frame(draw, at, true);
        frame(draw, at, false);
    }
};

TEST_F(NowPanelTest, ButtonsReadPreviousPlayPauseNextAtTheRightEnd) {
    for (bool playing : {true, false}) {
        auto channel = make_channel<MediaCommand>();
        std::optional<NowPlaying> np = NowPlaying{"Nơi này có anh", "Sơn Tùng M-TP", "Spotify", playing};
        auto draw = [&] { media_block(np, channel.sender); };

        // Sweep one line through the middle of the row, left to right.
        std::vector<std::pair<float, MediaCommand>> hits;
        for (float x = 0; x < panel_width; x += 2) {
            click(draw, ImVec2(x, padding + 26));
            while (auto got = channel.receiver.try_recv())
                hits.emplace_back(x, *got.value);
        }
        std::vector<MediaCommand> order;
        for (const auto &[x, command] : hits) {
            if (order.empty() || order.back() != command)
                order.push_back(command);
        }
        EXPECT_EQ(order, (std::vector<MediaCommand>{MediaCommand::Previous, MediaCommand::PlayPause,
                                                    MediaCommand::Next}));
        ASSERT_FALSE(hits.empty());
        // Three 36-point buttons with 8 points between them, ending at the content's right edge.
        float right = panel_width - padding;
        EXPECT_GE(hits.front().first, right - (3 * 36 + 2 * 8) - 2);
        EXPECT_LE(hits.back().first, right);
        // Each button takes its width, not more: about 36 / 2 hits each.
        EXPECT_LE(hits.size(), 3u * 19u);
    }
}

TEST_F(NowPanelTest, ArtTileIsTheAccentRampOverItsSquare) {
    auto channel = make_channel<MediaCommand>();
    std::optional<NowPlaying> np = NowPlaying{"Title", "", "", true};
    auto vertices = frame([&] { media_block(np, channel.sender); });
    auto has_vertex = [&](ImVec2 pos, Rgba color) {
        for (const auto &v : vertices) {
            if (v.pos.x == pos.x && v.pos.y == pos.y && v.col == ui::straight_color_u32(color))
                return true;
        }
        return false;
    };
    float x0 = padding, y0 = padding;
    EXPECT_TRUE(has_vertex(ImVec2(x0, y0), ramp_color(0)));
    EXPECT_TRUE(has_vertex(ImVec2(x0 + 52, y0), ramp_color(1.0f / 3.0f)));
    EXPECT_TRUE(has_vertex(ImVec2(x0, y0 + 52), ramp_color(2.0f / 3.0f)));
    EXPECT_TRUE(has_vertex(ImVec2(x0 + 52, y0 + 52), ramp_color(1)));
}

TEST_F(NowPanelTest, EveryStateDrawsAndTheEmptyStateHasNoButtons) {
    auto channel = make_channel<MediaCommand>();
    LocalTime now{.year = 2025, .month = 1, .day = 5, .weekday = 0, .hour = 9, .minute = 7, .second = 0};
    Data data;
    data.notes = {{"a", false}};
    std::vector<ClipEntry> clips(2);
    const std::optional<NowPlaying> states[] = {
        std::nullopt,
        NowPlaying{std::string(200, 'x'), std::string(200, 'y'), "App", true},
        NowPlaying{"Title", "", "", false},
    };
    for (const auto &np : states) {
        auto draw = [&] {
            now_header(now, data, clips);
            media_block(np, channel.sender);
        };
        frame(draw);
        if (!np) {
            // Clicking anywhere on the empty state sends nothing.
            for (float x = 0; x < panel_width; x += 25)
                for (float y = 0; y < 200; y += 25)
                    click(draw, ImVec2(x, y));
            EXPECT_FALSE(channel.receiver.try_recv());
        }
    }
}

TEST_F(NowPanelTest, SymbolsMissingFromTheFontAreDrawnAsShapes) {
    ImFont *font = ImGui::GetIO().Fonts->Fonts[0];
    EXPECT_TRUE(font_has_glyphs(font, "a"));
    ImGui::NewFrame();
    ImDrawList *painter = ImGui::GetForegroundDrawList();
    for (std::string_view glyph : {"⏮", "⏸", "▶", "⏭", "♪"}) {
        EXPECT_FALSE(font_has_glyphs(font, glyph)) << glyph; // the built-in font has none of them
        int before = painter->VtxBuffer.Size;
        paint_media_glyph(painter, font, 16, ImVec2(100, 100), glyph, IM_COL32_WHITE);
        EXPECT_GT(painter->VtxBuffer.Size, before) << glyph << " painted nothing";
    }
    ImGui::Render();
}

} // namespace
} // namespace orvi
