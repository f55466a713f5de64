#include "pdfview/page_render.h"

#include "pdfview/pdf_document_open.h"

#include <fmt/format.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace orvi {

namespace {

// The page's size as displayed: poppler reports the crop box unrotated, the render is rotated.
PageSize displayed_size(const poppler::page& page) {
    poppler::rectf box = page.page_rect(poppler::crop_box);
    auto w = static_cast<float>(box.width());
    auto h = static_cast<float>(box.height());
    auto turn = page.orientation();
    // Only quarter turns swap the sides: a 595 × 842 box in landscape is shown as 842 × 595. An
    // upside-down page keeps its sides.
    if (turn == poppler::page::landscape || turn == poppler::page::seascape)
        std::swap(w, h);
    return {std::abs(w), std::abs(h)};
}

// The height of a page rendered `width` pixels wide: its proportions, rounded.
int rendered_height(PageSize size, std::uint32_t width) {
    double exact_height = std::round(static_cast<double>(size.height) * width / size.width);
    return static_cast<int>(std::clamp(exact_height, 1.0, 100000.0));
}

} // namespace

RenderDocument::RenderDocument(std::unique_ptr<poppler::document> doc) : m_doc(std::move(doc)) {
    // Asks the document for its pages, so the pointer must be non-null and the document unlocked,
    // which `open` checks first. A negative count becomes 0 instead of wrapping to a huge unsigned
    // number.
    m_pages = static_cast<std::uint32_t>(std::max(0, m_doc->pages()));
}
// Defined here because the header only forward-declares poppler::document, and deleting it through
// unique_ptr needs the complete type.
RenderDocument::RenderDocument(RenderDocument&&) noexcept = default;
RenderDocument& RenderDocument::operator=(RenderDocument&&) noexcept = default;
RenderDocument::~RenderDocument() = default;

std::expected<RenderDocument, std::string> RenderDocument::open(const std::filesystem::path& path) {
    std::error_code ec;
    // With `ec` given, a missing file or an unreadable folder comes back as an error value and not
    // as an exception.
    std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    if (ec)
        return std::unexpected(ec.message());
    std::unique_ptr<poppler::document> doc(load_pdf_document(resolved));
    // A locked document must not be asked for its pages: poppler crashes on it.
    if (!doc || doc->is_locked())
        return std::unexpected(std::string(pdf_unreadable_text));
    return RenderDocument(std::move(doc));
}

std::expected<std::vector<PageSize>, std::string> RenderDocument::page_sizes() const {
    std::vector<PageSize> sizes;
    sizes.reserve(m_pages);
    for (std::uint32_t i = 0; i < m_pages; ++i) {
        std::unique_ptr<poppler::page> page(m_doc->create_page(static_cast<int>(i)));
        // One unreadable page fails the whole list, since leaving it out would shift the sizes of
        // all later pages to the wrong index.
        if (!page)
            return std::unexpected(fmt::format("Không đọc được trang {}", i + 1));
        sizes.push_back(displayed_size(*page));
    }
    return sizes;
}

std::expected<PageImage, std::string>
RenderDocument::render(std::uint32_t index, std::uint32_t width,
                       const std::function<std::vector<std::uint8_t>()>& pixels) const {
    std::unique_ptr<poppler::page> page(m_doc->create_page(static_cast<int>(index)));
    if (!page)
        return std::unexpected(fmt::format("Không đọc được trang {}", index + 1));
    PageSize size = displayed_size(*page);
    if (!(size.width > 0) || !(size.height > 0) || width == 0)
        return std::unexpected(fmt::format("Trang {} không có kích thước", index + 1));
    // An exact width: the resolution that makes the page `width` pixels wide, and the crop of the
    // rendered area to that width and the height that follows from the proportions.
    double dpi = width * 72.0 / size.width;
    int height = rendered_height(size, width);
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_argb32);
    poppler::image image = renderer.render_page(page.get(), dpi, dpi, 0, 0, static_cast<int>(width), height);
    if (!image.is_valid() || image.width() <= 0 || image.height() <= 0)
        return std::unexpected(fmt::format("Không vẽ được trang {}", index + 1));

    PageImage out;
    out.width = static_cast<std::uint32_t>(image.width());
    out.height = static_cast<std::uint32_t>(image.height());
    if (pixels)
        out.bgra = pixels();
    std::size_t row = static_cast<std::size_t>(out.width) * 4;
    out.bgra.resize(row * out.height);
    const auto* data = reinterpret_cast<const std::uint8_t*>(image.const_data());
    auto stride = static_cast<std::size_t>(image.bytes_per_row());
    // poppler's ARGB32 is B, G, R, A in memory, its alpha already 255 on the opaque paper.
    if (stride == row)
        std::memcpy(out.bgra.data(), data, row * out.height);
    else
        for (std::uint32_t y = 0; y < out.height; ++y)
            std::memcpy(out.bgra.data() + y * row, data + y * stride, row);
    return out;
}

void render_pages(Receiver<std::uint32_t> requests, Sender<ViewerMsg> messages, std::filesystem::path path,
                  RepaintHandle ctx, std::function<void()> first_page_done) {
    auto first_page_passed = [&] {
        if (auto hook = std::exchange(first_page_done, {}))
            hook();
    };
    auto give_up = [&](std::string text) {
        // Later requests are discarded; the viewer keeps them as outstanding.
        requests = Receiver<std::uint32_t>();
        messages.send(ViewerMsg{ViewerMsg::Failed{std::move(text)}});
        ctx.request_repaint();
        first_page_passed();
    };
    auto doc = RenderDocument::open(path);
    if (!doc)
        return give_up(doc.error());
    std::uint32_t count = doc->page_count();
    // The window shows the first page first, and asks for it as soon as it knows the page sizes:
    // it is rendered while a document of its own measures the pages beside it, so that its request
    // is answered at once. A failure is kept for that request, as any page's.
    std::expected<std::vector<PageSize>, std::string> sizes;
    // The first page's pixels are a fresh block of memory, which the system hands out a page at a
    // time as it is first touched: the measuring thread touches it while the page is drawn.
    std::vector<std::uint8_t> first_pixels;
    std::thread measuring([&sizes, &first_pixels, &path] {
        auto own = RenderDocument::open(path);
        if (!own) {
            sizes = std::unexpected(own.error());
            return;
        }
        sizes = own->page_sizes();
        if (sizes && !sizes->empty() && sizes->front().width > 0 && sizes->front().height > 0)
            first_pixels.resize(std::size_t{render_width} *
                                static_cast<std::size_t>(rendered_height(sizes->front(), render_width)) * 4);
    });
    std::optional<std::expected<PageImage, std::string>> first_page;
    if (count > 0)
        first_page = doc->render(0, render_width, [&] {
            measuring.join();
            return std::move(first_pixels);
        });
    if (measuring.joinable())
        measuring.join();
    first_page_passed();
    if (!sizes)
        return give_up(sizes.error());
    messages.send(ViewerMsg{ViewerMsg::Opened{std::move(*sizes)}});
    ctx.request_repaint();

    while (true) {
        auto request = requests.recv();
        if (request.status == RecvStatus::Closed)
            return;
        if (!request)
            continue;
        std::uint32_t index = *request.value;
        if (index >= count)
            continue;
        std::expected<PageImage, std::string> image;
        if (index == 0 && first_page) {
            image = std::move(*first_page);
            first_page.reset();
        } else {
            image = doc->render(index, render_width);
        }
        if (!image)
            return give_up(image.error());
        if (!messages.send(ViewerMsg{ViewerMsg::Page{index, std::move(*image)}}))
            return;
        ctx.request_repaint();
    }
}

} // namespace orvi
