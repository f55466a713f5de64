#pragma once
// The viewer's render thread: opens the document, renders the first page while a second copy of
// the document measures every page, reports the sizes, then answers the requested pages one at a
// time, 900 pixels wide (the first from the page already rendered), until the viewer closes its
// request channel.

#include "base/channel.h"
#include "base/repaint.h"
#include "pdfview/pdf_viewer.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace poppler {
class document;
}

namespace orvi {

// "PDF có mật khẩu hoặc bị hỏng": the renderer cannot load the file (password, damage, not a PDF).
inline constexpr const char* pdf_unreadable_text = "PDF có mật khẩu hoặc bị hỏng";

// A document opened for rendering on one thread.
class RenderDocument {
public:
    // Resolves the path to the file's final absolute path (the operating system's error text when
    // it cannot) and loads it.
    static std::expected<RenderDocument, std::string> open(const std::filesystem::path& path);

    RenderDocument(RenderDocument&&) noexcept;
    RenderDocument& operator=(RenderDocument&&) noexcept;
    ~RenderDocument();

    // Every page's displayed size in points, in page order.
    std::expected<std::vector<PageSize>, std::string> page_sizes() const;
    // Page `index` rendered `width` pixels wide, the height following from its proportions.
    // `pixels`, when given, is called once the page is drawn and gives the block its pixels go
    // into (one made ready meanwhile); a block of another size is fitted.
    std::expected<PageImage, std::string>
    render(std::uint32_t index, std::uint32_t width,
           const std::function<std::vector<std::uint8_t>()>& pixels = {}) const;
    std::uint32_t page_count() const { return m_pages; }

private:
    explicit RenderDocument(std::unique_ptr<poppler::document> doc);
    std::unique_ptr<poppler::document> m_doc;
    std::uint32_t m_pages = 0;
};

// The thread body: see the header comment. Never joined; it ends by itself. `first_page_done`
// runs once on this thread, when the first page has been rendered (before the sizes are reported)
// or the thread has found that it cannot render it.
void render_pages(Receiver<std::uint32_t> requests, Sender<ViewerMsg> messages, std::filesystem::path path,
                  RepaintHandle ctx, std::function<void()> first_page_done = {});

} // namespace orvi
