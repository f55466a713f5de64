// The annotator in the whole program: a pen stroke dragged with the pointer and a typed text placed
// with Ctrl+Enter, saved with "Lưu bản mới" as a new copy beside the source; the copy is checked
// with qpdf and poppler's tools, and the source stays as it was.

#include "integration/screen_text.h"
#include "integration/viewer_program.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orvi::testing {
namespace {

constexpr Rgb white{255, 255, 255};
constexpr Rgb save_fill{0x29, 0x79, 0xFF};
const std::string typed_text = "Orvi test 42";

// A point as a fraction of the page's width and height, from its top left corner.
struct PageSpot {
    double x = 0, y = 0;
};

// The pen's path across the upper part of page 1, and where the text goes below it.
const std::vector<PageSpot> stroke_path{{0.15, 0.20}, {0.25, 0.22}, {0.35, 0.18},
                                        {0.45, 0.20}, {0.55, 0.22}, {0.65, 0.20}};
constexpr PageSpot text_spot{0.20, 0.40};
// Far from both marks: the page is white there in the saved copy.
const std::vector<PageSpot> blank_spots{{0.05, 0.05}, {0.90, 0.10}, {0.80, 0.30},
                                        {0.10, 0.60}, {0.50, 0.80}, {0.95, 0.95}};

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An 8-bit binary PPM (P6) as poppler writes it.
std::optional<WindowPicture> read_ppm(const std::filesystem::path& path) {
    std::string bytes = file_bytes(path);
    std::istringstream head(bytes);
    std::string magic;
    int w = 0, h = 0, max = 0;
    head >> magic >> w >> h >> max;
    if (magic != "P6" || w <= 0 || h <= 0 || max != 255)
        return std::nullopt;
    auto start = static_cast<std::size_t>(head.tellg()) + 1; // one blank after the header
    std::size_t size = static_cast<std::size_t>(w) * h * 3;
    if (bytes.size() < start + size)
        return std::nullopt;
    return WindowPicture{w, h, bytes.substr(start, size)};
}

// Whether a pixel within `reach` of (px, py) is near `colour`.
bool colour_around(const WindowPicture& p, int px, int py, Rgb colour, int reach, int tolerance) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            int qx = px + dx, qy = py + dy;
            if (qx >= 0 && qy >= 0 && qx < p.width && qy < p.height && near(p.at(qx, qy), colour, tolerance))
                return true;
        }
    return false;
}

// The box of the text's ink (pixels where the red mark colour covers at least about half of the
// white page) within [left, right) × [top, bottom), as left, top, right, bottom; none without ink.
std::optional<std::array<int, 4>> ink_box(const WindowPicture& p, int left, int top, int right, int bottom) {
    std::optional<std::array<int, 4>> box;
    for (int py = std::max(top, 0); py < std::min(bottom, p.height); ++py)
        for (int px = std::max(left, 0); px < std::min(right, p.width); ++px) {
            Rgb c = p.at(px, py);
            if (c.g >= 140 || c.r < 150)
                continue;
            if (!box)
                box = std::array<int, 4>{px, py, px, py};
            (*box)[0] = std::min((*box)[0], px);
            (*box)[1] = std::min((*box)[1], py);
            (*box)[2] = std::max((*box)[2], px);
            (*box)[3] = std::max((*box)[3], py);
        }
    return box;
}

std::string describe_box(const std::optional<std::array<int, 4>>& box) {
    if (!box)
        return "no ink";
    return fmt::format("({}, {}) to ({}, {})", (*box)[0], (*box)[1], (*box)[2], (*box)[3]);
}

// Whether the two pictures differ anywhere in the rectangle [left, right) × [top, bottom).
bool differs(const WindowPicture& a, const WindowPicture& b, int left, int top, int right, int bottom) {
    if (a.width != b.width || a.height != b.height)
        return true;
    for (int py = top; py < bottom; ++py)
        for (int px = left; px < right; ++px)
            if (!near(a.at(px, py), b.at(px, py), 0))
                return true;
    return false;
}

class AnnotateProgram : public ViewerWindowProgram {
protected:
    AnnotateProgram() { artefact_prefix = "annotate-"; }

    // Page 1's left, top and right edge in a picture of the window, found as the white run of the
    // page area.
    std::optional<std::array<int, 3>> page_in(const WindowPicture& p) const {
        if (p.width < page_list_centre_x || p.height < 300)
            return std::nullopt;
        int y = 300, left = -1, right = -1;
        for (int px = 0; px < p.width; ++px)
            if (near(p.at(px, y), white, 0)) {
                if (left < 0)
                    left = px;
                right = px;
            }
        int top = -1;
        for (int py = page_area_top; py < y && top < 0; ++py)
            if (near(p.at(page_list_centre_x, py), white, 0))
                top = py;
        if (left < 0 || top < 0 || right - left < 400)
            return std::nullopt;
        return std::array<int, 3>{left, top, right};
    }

    // Page 1's rectangle once two pictures in a row agree (the first frames of a new window may
    // still lay the page out elsewhere).
    bool find_page() {
        std::optional<std::array<int, 3>> last;
        return wait_until(
            [&] {
                auto found = page_in(picture("open"));
                bool settled = found && found == last;
                last = found;
                if (!settled)
                    return false;
                page_left = (*found)[0];
                page_top = (*found)[1];
                page_width = (*found)[2] + 1 - page_left;
                page_height = page_width * 792 / 612;
                return true;
            },
            scaled(30s));
    }

    int window_x(PageSpot s) const { return page_left + static_cast<int>(s.x * page_width); }
    int window_y(PageSpot s) const { return page_top + static_cast<int>(s.y * page_height); }

    void xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), args.begin(), args.end());
        auto done = run(command, env());
        ASSERT_EQ(done.exit_code, 0) << done.err;
    }

    void pointer_on_page(PageSpot s) { pointer_to(origin.left + window_x(s), origin.top + window_y(s)); }

    // Waits until the window shows the first mark colour near the page point between a and b.
    bool wait_for_mark_between(PageSpot a, PageSpot b, const std::string& name) {
        PageSpot mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
        return wait_until(
            [&] {
                WindowPicture p = picture(name);
                return p.width > 0 && colour_around(p, window_x(mid), window_y(mid), first_mark_color, 3, 40);
            },
            scaled(30s));
    }

    // The window's toolbar as it shows now, after it changed from `before` in the given columns.
    bool wait_for_toolbar_change(const WindowPicture& before, int left, int right, const std::string& name) {
        return wait_until(
            [&] {
                WindowPicture p = picture(name);
                return p.width > 0 && differs(before, p, left, 0, std::min(right, p.width), page_area_top);
            },
            scaled(30s));
    }

    // The first and last toolbar column of the first swatch (the red one, right of the tools).
    std::optional<std::pair<int, int>> first_swatch(const WindowPicture& p) {
        int left = -1, right = -1;
        for (int px = 200; px < p.width / 2; ++px)
            if (near(p.at(px, page_area_top / 2), first_mark_color, 6)) {
                if (left < 0)
                    left = px;
                else if (px - right > 2)
                    break;
                right = px;
            }
        if (left < 0)
            return std::nullopt;
        return std::pair{left, right};
    }

    // A point of the save button: near the right end of its fill at the toolbar's middle, clear
    // of the island's resting dot that may lie over the button's middle. Only an enabled button
    // shows the fill unmixed.
    std::optional<std::pair<int, int>> save_button(const WindowPicture& p) {
        const int middle = page_area_top / 2;
        int right = -1;
        for (int px = p.width / 2; px < p.width; ++px)
            if (near(p.at(px, middle), save_fill, 4))
                right = px;
        if (right < 0)
            return std::nullopt;
        return std::pair{right - 5, middle};
    }

    // Waits until the window shows the enabled save button; `at` is then a point of it.
    bool wait_for_save_button(const std::string& name, std::pair<int, int>& at,
                              std::chrono::milliseconds limit) {
        return wait_until(
            [&] {
                auto found = save_button(picture(name));
                if (found)
                    at = *found;
                return found.has_value();
            },
            limit);
    }

    // The text the toolbar shows, read off its picture.
    std::string toolbar_text(const std::string& name) {
        picture(name);
        return screen_text(
            read_screen_words(picture_path(name), 0, 0, origin.right - origin.left, page_area_top));
    }

    int page_left = 0, page_top = 0, page_width = 0, page_height = 0;
};

TEST_F(AnnotateProgram, PenStrokeAndTypedTextAreSavedAsANewCopy) {
    std::filesystem::path source = write_test_pdf(home / "trắng.pdf", {"", "", ""});
    std::string source_bytes = file_bytes(source);
    start_viewer_on(source, "draw");
    ASSERT_NE(viewer, 0u);
    ASSERT_TRUE(find_page()) << "page 1 is not shown";

    // The pen is the tool at the start: press, move in steps (each shown as it is drawn), release.
    // The press is seen where it happened, however soon the pointer moves on.
    pointer_on_page(stroke_path[0]);
    xdotool({"mousedown", "1"});
    for (std::size_t i = 1; i < stroke_path.size(); ++i) {
        pointer_on_page(stroke_path[i]);
        ASSERT_TRUE(wait_for_mark_between(stroke_path[i - 1], stroke_path[i], "pen"))
            << "the stroke is not drawn up to point " << i;
    }
    xdotool({"mouseup", "1"});
    // A finished stroke is an edit: "Lưu bản mới" at the toolbar's right end is enabled.
    std::pair<int, int> save_at{0, 0};
    ASSERT_TRUE(wait_for_save_button("pen-done", save_at, scaled(30s)))
        << "no enabled save button after the stroke";

    // "Gõ chữ" is the last tool, just left of the swatches. The toolbar right of the swatches
    // changes when it is chosen: the text size field takes the pen width field's place.
    WindowPicture tools = picture("tools");
    auto swatch = first_swatch(tools);
    ASSERT_TRUE(swatch) << "no red swatch in the toolbar";
    int text_tool_x = swatch->first - 26;
    pointer_to(origin.left + text_tool_x, origin.top + page_area_top / 2);
    ASSERT_TRUE(wait_for_toolbar_change(tools, text_tool_x - 30, text_tool_x + 10, "tools-hover"));
    WindowPicture hovered = picture("tools-hover");
    xdotool({"click", "1"});
    ASSERT_TRUE(wait_for_toolbar_change(hovered, swatch->second + 1, hovered.width - 260, "tools-text"))
        << "the text tool was not chosen";

    // A click on the page opens the text box there; its frame covers the page's white.
    int box_x = window_x(text_spot) + 200, box_y = window_y(text_spot) + 12;
    click_in_viewer(window_x(text_spot), window_y(text_spot));
    Rgb seen;
    ASSERT_TRUE(wait_until(
        [&] {
            WindowPicture p = picture("text-box");
            if (p.width <= box_x || p.height <= box_y)
                return false;
            seen = p.at(box_x, box_y);
            return !near(seen, white, 8);
        },
        scaled(30s)))
        << "no text box: " << describe(seen);
    type(typed_text);
    // The text field takes no characters in a frame where Ctrl is down, so Ctrl+Enter waits
    // until the box shows the last word typed (the saved copy is checked for the whole text).
    std::string in_box;
    ASSERT_TRUE(wait_until(
        [&] {
            picture("text-typed");
            in_box = screen_text(read_screen_words(picture_path("text-typed"), window_x(text_spot),
                                                   window_y(text_spot), 270, 45));
            return in_box.find("42") != std::string::npos;
        },
        scaled(30s)))
        << "the box shows: " << in_box;
    // Ctrl+Enter as one quick tap: its press and release can both come between two frames.
    xdotool({"key", "ctrl+Return"});
    ASSERT_TRUE(wait_for_pixel(box_x, box_y, white, "text-placed", &seen))
        << "the text box stayed: " << describe(seen);
    EXPECT_TRUE(wait_until(
        [&] {
            WindowPicture p = picture("text-placed");
            for (int dx = 0; dx < 120; dx += 2)
                if (colour_around(p, window_x(text_spot) + dx, window_y(text_spot) + 10, first_mark_color, 6,
                                  60))
                    return true;
            return false;
        },
        scaled(30s)))
        << "the placed text is not drawn";

    // Where the placed text shows on the page, relative to the page's top left corner.
    // The frame that closes the box and the ones after it may still be on their way to the screen:
    // the box is read once two pictures in a row agree.
    const int text_left = window_x(text_spot) - 10, text_top = window_y(text_spot) - 10;
    const int text_right = page_left + page_width, text_bottom = window_y({0, 0.55});
    // The page itself may have moved since it was first found (the view lays it out anew when its
    // scroll range changes): the text is measured against the page of the same picture.
    std::optional<std::array<int, 4>> shown_ink, last_ink;
    std::optional<std::array<int, 3>> shown_page;
    ASSERT_TRUE(wait_until(
        [&] {
            last_ink = shown_ink;
            WindowPicture placed = picture("text-placed");
            shown_page = page_in(placed);
            shown_ink = ink_box(placed, text_left, text_top, text_right, text_bottom);
            if (!shown_ink || !shown_page)
                return false;
            for (int i = 0; i < 4; ++i)
                (*shown_ink)[i] -= i % 2 == 0 ? (*shown_page)[0] : (*shown_page)[1];
            return shown_ink == last_ink;
        },
        scaled(30s)))
        << "the placed text does not settle: " << describe_box(last_ink) << ", then " << describe_box(shown_ink);
    EXPECT_EQ((*shown_page)[2] + 1 - (*shown_page)[0], page_width) << "the page changed its size";

    // The island's pill lies over the toolbar's right end until the island rests as a dot: the
    // click goes where the button shows now.
    ASSERT_TRUE(wait_for_save_button("save-ready", save_at, scaled(60s))) << "the save button stays covered";
    click_in_viewer(save_at.first, save_at.second);

    std::filesystem::path copy = home / "trắng (đã sửa).pdf";
    std::string shown;
    ASSERT_TRUE(wait_until(
        [&] {
            shown = toolbar_text("saved");
            return std::filesystem::exists(copy) && shown.find("Đã lưu") != std::string::npos;
        },
        scaled(60s)))
        << "no copy or no \"Đã lưu\"; the toolbar reads: " << shown << "\n"
        << island->err();
    EXPECT_NE(shown.find("sửa"), std::string::npos) << shown;

    std::filesystem::copy_file(copy, artefact_path("annotate-saved.pdf"),
                               std::filesystem::copy_options::overwrite_existing);
    auto checked = run({"qpdf", "--check", copy.string()});
    EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
    auto text = run({"pdftotext", "-f", "1", "-l", "1", copy.string(), "-"});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_NE(text.out.find(typed_text), std::string::npos) << text.out;
    auto fonts = run({"pdffonts", copy.string()});
    ASSERT_EQ(fonts.exit_code, 0) << fonts.err;
    EXPECT_NE(fonts.out.find("OrviSegoeUI"), std::string::npos) << fonts.out;
    EXPECT_NE(fonts.out.find("CID TrueType"), std::string::npos) << fonts.out;

    // Page 1 at 72 dots per inch, one pixel per point: red where the stroke went (from the press
    // on), white elsewhere.
    auto rendered = artefact_path("annotate-saved-page1");
    auto render =
        run({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", copy.string(), rendered.string()});
    ASSERT_EQ(render.exit_code, 0) << render.err;
    auto page = read_ppm(rendered.string() + ".ppm");
    ASSERT_TRUE(page) << "no page picture";
    EXPECT_EQ(page->width, 612);
    EXPECT_EQ(page->height, 792);
    for (std::size_t i = 1; i < stroke_path.size(); ++i) {
        PageSpot a = stroke_path[i - 1], b = stroke_path[i];
        int px = static_cast<int>((a.x + b.x) / 2 * page->width),
            py = static_cast<int>((a.y + b.y) / 2 * page->height);
        EXPECT_TRUE(colour_around(*page, px, py, first_mark_color, 3, 40))
            << "no pen colour near (" << px << ", " << py << ")";
    }
    for (PageSpot s : blank_spots) {
        int px = static_cast<int>(s.x * page->width), py = static_cast<int>(s.y * page->height);
        EXPECT_TRUE(near(page->at(px, py), white, 0))
            << describe(page->at(px, py)) << " at (" << px << ", " << py << ")";
    }

    // The copy's page at the size the viewer showed it: the text lies where it was shown and is as
    // large, to a pixel or two (the two rasterisers round glyph edges each their own way).
    auto at_screen_size = artefact_path("annotate-saved-page1-screen");
    render = run({"pdftoppm", "-scale-to-x", std::to_string(page_width), "-scale-to-y", std::to_string(page_height),
                  "-f", "1", "-l", "1", "-singlefile", copy.string(), at_screen_size.string()});
    ASSERT_EQ(render.exit_code, 0) << render.err;
    auto screen_page = read_ppm(at_screen_size.string() + ".ppm");
    ASSERT_TRUE(screen_page) << "no page picture at the screen's size";
    auto copy_ink = ink_box(*screen_page, text_left - page_left, text_top - page_top, text_right - page_left,
                            text_bottom - page_top);
    ASSERT_TRUE(copy_ink) << "no ink of the text in the copy";
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR((*copy_ink)[i], (*shown_ink)[i], 2)
            << "shown " << describe_box(shown_ink) << ", in the copy " << describe_box(copy_ink);

    EXPECT_EQ(file_bytes(source), source_bytes) << "the source changed";
    EXPECT_TRUE(island->running()) << island->err();
}

} // namespace
} // namespace orvi::testing
