#pragma once
// The open PDF viewer: the state of its window, the messages of its render, text and save threads,
// and the page-texture cache with its outstanding render requests.
//
// A PdfViewer belongs to the UI thread; the threads never touch it. Page indices (0-based) go to
// the render thread over `render_tx`; ViewerMsg comes back over `msg_rx`. Dropping the viewer
// closes both channels, which ends the render thread at its next wait and makes the last sends
// of the other threads fail quietly.

#include "base/channel.h"
#include "base/repaint.h"
#include "pdfedit/annotation.h"
#include "pdfedit/page_order.h"
#include "ui/texture.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace orvi {

// 0 view and search, 1 annotate, 2 arrange pages.
using ViewerMode = std::uint8_t;
inline constexpr ViewerMode mode_view = 0;
inline constexpr ViewerMode mode_annotate = 1;
inline constexpr ViewerMode mode_arrange = 2;

// 0 pen, 1 highlighter, 2 typed text.
using AnnotationTool = std::uint8_t;
inline constexpr AnnotationTool tool_pen = 0;
inline constexpr AnnotationTool tool_highlighter = 1;
inline constexpr AnnotationTool tool_text = 2;

// Pages are rendered this many pixels wide, whatever the zoom; the page list scales the texture.
inline constexpr std::uint32_t render_width = 900;
// The cache keeps this many page textures after a new one arrives.
inline constexpr std::size_t max_page_textures = 6;
// The repaint interval while the viewer waits for something.
inline constexpr double busy_repaint_seconds = 0.12;

// A page's size in PDF points (1/72 inch), as the page is displayed (its /Rotate applied).
struct PageSize {
    float width = 0, height = 0;
    bool operator==(const PageSize&) const = default;
};

// A rendered page: 8-bit B, G, R, A in memory, row by row, opaque (poppler's own order, which
// the texture takes as it is).
struct PageImage {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
};

// One hit of the search: the 0-based page index and the text shown for it.
struct SearchHit {
    std::uint32_t index = 0;
    std::string text;
    bool operator==(const SearchHit&) const = default;
};

// The pen stroke being drawn, on a 1-based page.
struct PenStroke {
    std::uint32_t page = 0;
    std::vector<PagePoint> points;
};

// The typed-text box being edited: its top-left corner on a 1-based page, and its text.
struct TextDraft {
    float x = 0, y = 0;
    std::uint32_t page = 0;
    std::string text;
};

// Where a highlighter drag began, on a 1-based page.
struct HighlightStart {
    std::uint32_t page = 0;
    float x = 0, y = 0;
};

// What the viewer's threads report.
struct ViewerMsg {
    // The render thread opened the document: every page's size, in page order.
    struct Opened {
        std::vector<PageSize> sizes;
    };
    // One answered render request.
    struct Page {
        std::uint32_t index = 0;
        PageImage image;
    };
    // The text thread's one report: each page's text (empty when the file cannot be read).
    struct Texts {
        std::vector<std::string> texts;
    };
    // The save thread's result: the edited copy written, or the error text.
    struct Saved {
        std::expected<std::filesystem::path, std::string> result;
    };
    // The render thread gave up.
    struct Failed {
        std::string text;
    };

    std::variant<Opened, Page, Texts, Saved, Failed> value;
};

// A page texture of the GUI toolkit; releasing the last copy of the handle frees it.
using PageTextureHandle = std::shared_ptr<const ui::Texture>;

struct PdfViewer {
    Sender<std::uint32_t> render_tx; // render requests (0-based page index)
    Receiver<ViewerMsg> msg_rx;      // reports of the render, text and save threads
    Sender<ViewerMsg> msg_tx;        // copied into a save thread
    std::filesystem::path pdf_path;
    std::string pdf_title;            // the file name, decoded leniently; shown in the window title
    std::vector<PageSize> page_sizes; // its length is the page count
    std::string search_query;
    std::vector<SearchHit> search_results; // one per page with a match
    std::vector<std::uint32_t> undo_pages; // pages of the marks added, oldest first
    std::vector<PageOrderEntry> page_order;
    std::string status_text = "Đang mở…";
    std::vector<std::uint32_t> visible_pages;           // drawn in the last frame, top first
    std::optional<std::vector<std::string>> page_texts; // entry 0 is page 1
    std::optional<std::filesystem::path> saved_path;
    std::optional<PenStroke> stroke;
    std::optional<TextDraft> text_draft;
    std::optional<std::uint32_t> scroll_to; // page index to bring to the top on the next frame
    std::optional<HighlightStart> highlight_start;
    std::unordered_map<std::uint32_t, PageTextureHandle> page_textures;
    std::unordered_set<std::uint32_t> requested_pages; // sent to the render thread, not yet answered
    std::size_t color_index = 0;
    std::map<std::uint32_t, std::vector<Annotation>> annotations; // 1-based page → marks in drawing order
    float pen_width = 2.5f;
    float text_size = 14.0f;
    bool window_open = true;
    bool saving = false;
    bool focused = false;
    ViewerMode viewer_mode = mode_view;
    AnnotationTool annotation_tool = tool_pen;
};

// Starts the render and text threads for `path` and returns the viewer in its first state. The
// file is not checked here: problems arrive later as messages.
std::unique_ptr<PdfViewer> open_pdf_view(std::filesystem::path path, ViewerMode mode, RepaintHandle ctx);

// The page's texture when it is cached; otherwise none, after making sure that exactly one render
// request for the page is outstanding.
PageTextureHandle page_texture(PdfViewer& viewer, std::uint32_t index);

// The viewer mode that ORVI_PDF_MODE selects: "pages" 2, "draw" 1, anything else 0.
ViewerMode viewer_mode_from_env(const char* value);

} // namespace orvi
