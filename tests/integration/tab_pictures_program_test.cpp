// Each of the seven tabs as the screen shows it when the island starts open on it: the panel draws
// something, the selected tab button is the right one, and no two tabs look the same.

#include "integration/program_harness.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <string>

namespace orvi::testing {
namespace {

// The panel's own fill where nothing is drawn.
constexpr Rgb panel_fill{7, 9, 16};
// The selected tab button's fill, the accent at alpha 71, over the panel fill.
constexpr Rgb selected_fill{18, 51, 83};

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Below the top bar and its divider, inside the panel's margins (window pixels).
constexpr Rect content_area{34, 62, 626, 404};
// The band of the tab buttons, right of the wordmark and left of the pin button.
constexpr Rect tab_band{120, 20, 560, 44};

struct Span {
    int left = 0, right = -1;
    int pixels = 0;
};

// Where the selected button's fill lies in the tab band.
Span selected_span(const WindowPicture& picture) {
    Span span{tab_band.right, tab_band.left - 1, 0};
    for (int py = tab_band.top; py < tab_band.bottom; ++py) {
        for (int px = tab_band.left; px < tab_band.right; ++px) {
            if (!near(picture.at(px, py), selected_fill, 3))
                continue;
            span.left = std::min(span.left, px);
            span.right = std::max(span.right, px);
            ++span.pixels;
        }
    }
    return span;
}

int drawn_pixels(const WindowPicture& picture) {
    int count = 0;
    for (int py = content_area.top; py < content_area.bottom; ++py)
        for (int px = content_area.left; px < content_area.right; ++px)
            count += !near(picture.at(px, py), panel_fill, 6);
    return count;
}

int differing_pixels(const WindowPicture& a, const WindowPicture& b) {
    int count = 0;
    for (int py = content_area.top; py < content_area.bottom; ++py)
        for (int px = content_area.left; px < content_area.right; ++px)
            count += !near(a.at(px, py), b.at(px, py), 6);
    return count;
}

class TabPictures : public IslandProgram {};

// A panel that draws at least one line of text below the top bar; the emptiest tab ("Gửi" without
// its LAN and cloud blocks) draws its one caption in about 250 pixels.
constexpr int least_drawn = 150;

TEST_F(TabPictures, EveryStartTabShowsItsOwnContentUnderItsOwnSelectedButton) {
    std::array<WindowPicture, 7> pictures;
    std::array<Span, 7> spans;
    for (int tab = 0; tab < 7; ++tab) {
        SCOPED_TRACE("tab " + std::to_string(tab));
        Window w = start({{"ORVI_TAB", std::to_string(tab)}});
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(wait_for_bounding(w, open_panel, 20s)) << "tab " << tab << " did not start open";
        auto path = artefact_path("tab-" + std::to_string(tab) + ".png");
        // The panel fades in after the pill has grown: wait for a picture with the selection drawn.
        std::optional<WindowPicture> picture;
        wait_until(
            [&] {
                picture = picture_window(env(), path);
                return picture && selected_span(*picture).pixels > 200 &&
                       drawn_pixels(*picture) > least_drawn;
            },
            20s);
        ASSERT_TRUE(picture) << "no picture of tab " << tab;
        std::cout << "tab " << tab << " picture: " << path.string() << "\n";
        pictures[tab] = *picture;
        spans[tab] = selected_span(*picture);
        EXPECT_GT(drawn_pixels(*picture), least_drawn) << "the panel of tab " << tab << " is empty: " << path;
        EXPECT_GT(spans[tab].pixels, 200) << "no selected tab button: " << path;
        // One button's fill, not several: a label is at most about 70 pixels wide.
        EXPECT_LT(spans[tab].right - spans[tab].left, 90) << path;
        EXPECT_TRUE(island->running()) << island->err();
        stop();
    }
    // The buttons stand in tab order from left to right, so the selection moves right tab by tab.
    for (int tab = 1; tab < 7; ++tab)
        EXPECT_GT(spans[tab].left, spans[tab - 1].right)
            << "tab " << tab << " selected at " << spans[tab].left << ".." << spans[tab].right << ", tab "
            << tab - 1 << " at " << spans[tab - 1].left << ".." << spans[tab - 1].right;
    for (int a = 0; a < 7; ++a)
        for (int b = a + 1; b < 7; ++b)
            EXPECT_GT(differing_pixels(pictures[a], pictures[b]), 300)
                << "tabs " << a << " and " << b << " show the same content";
}

} // namespace
} // namespace orvi::testing
