#pragma once
// The PDF viewer's own window in the whole program: a fixture that writes a PDF, starts the program
// on it with ORVI_PDF and ORVI_PDF_MODE, finds the viewer window by its UTF-8 title, and takes
// pictures of it (kept as artefacts) to wait on its pixels.

#include "integration/program_harness.h"

#include <fmt/format.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace orvi::testing {

// A PDF of US-letter pages (612 × 792 points), one content stream each; /F1 is Helvetica.
inline std::filesystem::path write_test_pdf(const std::filesystem::path& path,
                                            const std::vector<std::string>& page_contents) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle pages = pdf.getRoot().getKey("/Pages");
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (const std::string& content : page_contents) {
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
    pages.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(page_contents.size())));
    QPDFWriter writer(pdf, path.c_str());
    writer.write();
    return path;
}

// The UTF-8 title (_NET_WM_NAME) of a window; WM_NAME holds it only in Latin-1.
inline std::string utf8_title(Display* dpy, Window w) {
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
inline std::vector<Window> windows_titled(Display* dpy, const std::string& title) {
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

inline bool near(Rgb a, Rgb b, int tolerance = 4) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline std::string describe(Rgb c) {
    return fmt::format("({}, {}, {})", c.r, c.g, c.b);
}

// The viewer's fills.
inline constexpr Rgb toolbar_fill{0x0C, 0x0F, 0x18};
inline constexpr Rgb search_fill{0x10, 0x14, 0x1E};
inline constexpr Rgb page_area_fill{0x28, 0x2C, 0x36};
inline constexpr Rgb cell_fill{0x1C, 0x20, 0x2C};
// The first mark colour, chosen when the viewer opens.
inline constexpr Rgb first_mark_color{0xDC, 0x1E, 0x28};

// Window points of the layout at one pixel per point: the toolbar is 38 high; the page list's
// pages are 860 wide, centred in the 1020-wide page area.
inline constexpr int page_area_top = 38;
inline constexpr int page_list_centre_x = 510;

class ViewerWindowProgram : public IslandProgram {
protected:
    // Starts the program on `file` in `mode` and waits for the window titled "Orvi · {file name}".
    void start_viewer_on(std::filesystem::path file, const std::string& mode) {
        pdf = std::move(file);
        title = "Orvi · " + pdf.filename().string();
        start({{"ORVI_PDF", pdf.string()}, {"ORVI_PDF_MODE", mode}, {"ORVI_ALLOW_CAPTURE", "1"}});
        ASSERT_TRUE(wait_until(
            [&] {
                auto found = windows_titled(x.get(), title);
                if (found.size() == 1 && x.viewable(found[0]))
                    viewer = found[0];
                return viewer != 0;
            },
            scaled(20s)))
            << "no window titled " << title << "\n"
            << island->err();
        origin = x.geometry(viewer);
    }

    // Where the picture called `name` is kept.
    std::filesystem::path picture_path(const std::string& name) const {
        return artefact_path(artefact_prefix + name + ".png");
    }

    // The viewer window as the screen shows it now; kept as an artefact under `name`.
    WindowPicture picture(const std::string& name) {
        auto png = picture_path(name);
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
            scaled(30s));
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

    std::string artefact_prefix = "viewer-";
    std::filesystem::path pdf;
    std::string title;
    Window viewer = 0;
    Rect origin;
};

} // namespace orvi::testing
