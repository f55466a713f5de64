// The PDF viewer in the whole program: ORVI_PDF opens its own window in each mode; the search
// shows its hits and a hit brings its page to the top; the arranger's buttons reorder and turn
// the thumbnails; closing the window drops the viewer while the island runs on.

#include "integration/program_harness.h"

#include <fmt/format.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdlib>
#include <string>

namespace orvi::testing {
namespace {

constexpr int page_count = 12;
const std::string viewer_title = "Orvi · màu.pdf";

// Page k (1-based) filled edge to edge with its own colour, with the text "Trang k mau".
Rgb page_color(int k) {
    return {(k * 67) % 200 + 40, (k * 131) % 200 + 40, (k * 29) % 200 + 40};
}

std::filesystem::path write_coloured_pdf(const std::filesystem::path& path) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle pages = pdf.getRoot().getKey("/Pages");
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (int k = 1; k <= page_count; ++k) {
        Rgb c = page_color(k);
        std::string content = fmt::format("{:.4f} {:.4f} {:.4f} rg 0 0 612 792 re f "
                                          "0 g BT /F1 24 Tf 72 700 Td (Trang {} mau) Tj ET\n",
                                          c.r / 255.0, c.g / 255.0, c.b / 255.0, k);
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>");
        page.replaceKey("/Parent", pages);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
        resources.getKey("/Font").replaceKey("/F1", font);
        page.replaceKey("/Resources", resources);
        kids.appendItem(pdf.makeIndirectObject(page));
    }
    pages.replaceKey("/Kids", kids);
    pages.replaceKey("/Count", QPDFObjectHandle::newInteger(page_count));
    QPDFWriter writer(pdf, path.c_str());
    writer.write();
    return path;
}

// The UTF-8 title (_NET_WM_NAME) of a window; WM_NAME holds it only in Latin-1.
std::string utf8_title(Display* dpy, Window w) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(dpy, "UTF8_STRING", False), &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return title;
}

// Top-level windows whose UTF-8 title is `title`.
std::vector<Window> windows_titled(Display* dpy, const std::string& title) {
    std::vector<Window> found;
    Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i)
        if (utf8_title(dpy, children[i]) == title)
            found.push_back(children[i]);
    if (children)
        XFree(children);
    return found;
}

bool near(Rgb a, Rgb b, int tolerance = 4) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string describe(Rgb c) {
    return fmt::format("({}, {}, {})", c.r, c.g, c.b);
}

// The viewer's fills.
constexpr Rgb toolbar_fill{0x0C, 0x0F, 0x18};
constexpr Rgb search_fill{0x10, 0x14, 0x1E};
constexpr Rgb page_area_fill{0x28, 0x2C, 0x36};
constexpr Rgb cell_fill{0x1C, 0x20, 0x2C};

class ViewerProgram : public IslandProgram {
protected:
    // Starts the program on the coloured PDF in `mode` and waits for the viewer's window.
    void start_viewer(const std::string& mode) {
        pdf = write_coloured_pdf(home / "màu.pdf");
        start({{"ORVI_PDF", pdf.string()}, {"ORVI_PDF_MODE", mode}, {"ORVI_ALLOW_CAPTURE", "1"}});
        ASSERT_TRUE(wait_until(
            [&] {
                auto found = windows_titled(x.get(), viewer_title);
                if (found.size() == 1 && x.viewable(found[0]))
                    viewer = found[0];
                return viewer != 0;
            },
            20s))
            << "no window titled " << viewer_title << "\n"
            << island->err();
        origin = x.geometry(viewer);
    }

    // The viewer window as the screen shows it now; kept as an artefact under `name`.
    WindowPicture picture(const std::string& name) {
        auto png = artefact_path("viewer-" + name + ".png");
        std::filesystem::create_directories(png.parent_path());
        auto root = png;
        root.replace_extension(".root.png");
        WindowPicture out;
        if (run({"import", "-window", "root", root.string()}, env()).exit_code != 0)
            return out;
        int w = origin.right - origin.left, h = origin.bottom - origin.top;
        std::string crop = fmt::format("{}x{}+{}+{}", w, h, origin.left, origin.top);
        bool cropped = run({"convert", root.string(), "-crop", crop, "+repage", png.string()}).exit_code == 0;
        std::filesystem::remove(root);
        if (!cropped)
            return out;
        auto raw = run({"convert", png.string(), "-depth", "8", "rgb:-"});
        if (raw.exit_code == 0 && raw.out.size() == static_cast<std::size_t>(w) * h * 3)
            out = WindowPicture{w, h, std::move(raw.out)};
        return out;
    }

    // Waits until the pixel at window point (px, py) shows `colour`.
    bool wait_for_pixel(int px, int py, Rgb colour, const std::string& name, Rgb* last = nullptr) {
        return wait_until(
            [&] {
                WindowPicture p = picture(name);
                if (p.width <= px || p.height <= py)
                    return false;
                if (last)
                    *last = p.at(px, py);
                return near(p.at(px, py), colour);
            },
            30s);
    }

    void click_in_viewer(int px, int py) { click_at(origin.left + px, origin.top + py); }

    void type(const std::string& text) {
        auto typed = run({"xdotool", "type", "--delay", "30", text}, env());
        ASSERT_EQ(typed.exit_code, 0) << typed.err;
    }

    // What the title-bar close button does: WM_DELETE_WINDOW to the window.
    void ask_to_close() {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = viewer;
        ev.xclient.message_type = x.atom("WM_PROTOCOLS");
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(x.atom("WM_DELETE_WINDOW"));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(x.get(), viewer, False, NoEventMask, &ev);
        XFlush(x.get());
    }

    std::filesystem::path pdf;
    Window viewer = 0;
    Rect origin;
};

// Window points of the layout at one pixel per point: the toolbar is 38 high; the page list's
// pages are 860 wide, centred in the 1020-wide page area.
constexpr int page_area_top = 38;
constexpr int page_list_centre_x = 510;

TEST_F(ViewerProgram, ViewModeSearchesAndAHitBringsItsPageToTheTop) {
    start_viewer("");
    EXPECT_EQ(origin.right - origin.left, 1020);
    EXPECT_EQ(origin.bottom - origin.top, 780);
    ASSERT_TRUE(wait_for_pixel(page_list_centre_x, 300, page_color(1), "view")) << "page 1 is not shown";
    WindowPicture first = picture("view");
    EXPECT_TRUE(near(first.at(5, 20), toolbar_fill)) << describe(first.at(5, 20));
    EXPECT_TRUE(near(first.at(30, 600), page_area_fill)) << describe(first.at(30, 600));

    // The search field, right of the mode tabs.
    click_in_viewer(360, 19);
    type("trang 9");
    Rgb seen;
    ASSERT_TRUE(wait_for_pixel(30, 600, search_fill, "view-search", &seen))
        << "the hits panel did not open: " << describe(seen);
    // One hit, page 9: its button is the first of the panel's list.
    click_in_viewer(130, 95);
    EXPECT_TRUE(wait_for_pixel(page_list_centre_x, page_area_top + 40, page_color(9), "view-hit", &seen))
        << "page 9 did not come to the top: " << describe(seen);
}

TEST_F(ViewerProgram, AnnotateModeShowsItsTools) {
    start_viewer("draw");
    ASSERT_TRUE(wait_for_pixel(page_list_centre_x, 300, page_color(1), "draw"));
    WindowPicture p = picture("draw");
    // The first swatch, red, somewhere right of the tools.
    bool red = false;
    for (int px = 250; px < 500 && !red; ++px)
        red = near(p.at(px, 19), Rgb{0xDC, 0x1E, 0x28}, 6);
    EXPECT_TRUE(red) << "no red swatch in the toolbar";
}

TEST_F(ViewerProgram, ArrangerButtonsReorderAndTurnThumbnails) {
    start_viewer("pages");
    // The first cell's thumbnail box: 170 × 204 at (27, 57); its buttons under the label.
    constexpr int box_centre_x = 112, box_centre_y = 159, box_top_y = 62;
    ASSERT_TRUE(wait_for_pixel(box_centre_x, box_centre_y, page_color(1), "pages"));
    WindowPicture p = picture("pages");
    // The second cell shows page 2.
    EXPECT_TRUE(near(p.at(box_centre_x + 192, box_centre_y), page_color(2)))
        << describe(p.at(box_centre_x + 192, box_centre_y));

    click_in_viewer(55, 294); // "▶" of the first cell
    Rgb seen;
    EXPECT_TRUE(wait_for_pixel(box_centre_x, box_centre_y, page_color(2), "pages-moved", &seen))
        << "the first cell does not show page 2: " << describe(seen);

    click_in_viewer(75, 294); // "⟳": the page lies across the box now, leaving its top empty
    EXPECT_TRUE(wait_for_pixel(box_centre_x, box_top_y, cell_fill, "pages-turned", &seen)) << describe(seen);
    WindowPicture turned = picture("pages-turned");
    EXPECT_TRUE(near(turned.at(box_centre_x, box_centre_y), page_color(2)));
}

TEST_F(ViewerProgram, ClosingTheWindowDropsTheViewer) {
    start_viewer("");
    ASSERT_TRUE(wait_for_pixel(page_list_centre_x, 300, page_color(1), "close"));
    ask_to_close();
    EXPECT_TRUE(wait_until([&] { return windows_titled(x.get(), viewer_title).empty(); }, 20s))
        << "the viewer window stayed";
    EXPECT_TRUE(island->running()) << island->err();
    EXPECT_EQ(x.windows_named("Orvi Island").size(), 1u);
}

} // namespace
} // namespace orvi::testing
