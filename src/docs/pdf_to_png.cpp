#include "docs/pdf_to_png.h"

#include "base/fs_path.h"
#include "docs/image_library.h"
#include "docs/image_output.h"
#include "docs/job_input.h"
#include "docs/output_path.h"
#include "docs/pdf_document.h"
#include "pdfengine/poppler_messages.h"
#include "pdfengine/poppler_setup.h"
#include "sys/files.h"

#include <fmt/format.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace orvi {

namespace fs = std::filesystem;
using vips::VImage;

std::uint32_t page_render_width(double width_pt) {
    // The page size in 1/96-inch units is a 32-bit float; the width in points is read back from it.
    float size_width = static_cast<float>(width_pt * 96.0 / 72.0);
    // The factor 0.75 turns 1/96-inch units back into points. A page 612 pt wide gives 816 units,
    // 612 pt again, then 1275 pixels; one of 595 pt gives 1239.58, cut to 1239.
    double pixels = static_cast<double>(size_width) * 0.75 * 150.0 / 72.0;
    // Written as a negated test so that NaN, which fails any comparison, also returns 0.
    if (!(pixels > 0.0))
        return 0;
    // Converting a double beyond the integer's range is undefined behaviour, so the limit is
    // applied before the cast.
    if (pixels >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(pixels);
}

// The padding width is the number of digits in n: with n = 120, page 7 becomes "007", so the files
// sort in page order by name.
std::string page_image_file_name(std::string_view stem, std::size_t i, std::size_t n) {
    std::size_t width = fmt::formatted_size("{}", n);
    return fmt::format("{} - trang {:0{}}.png", stem, i, width);
}

namespace {

constexpr std::string_view password_text = "PDF có mật khẩu, chưa hỗ trợ";
constexpr std::string_view no_pages_text = "PDF không có trang nào";

// Pages are rendered by a few workers, each with a document of its own over the same bytes
// (a poppler document is used by one thread at a time).
class PageRendering {
public:
    // Keeps a reference to the path and a view of the bytes, while folder and stem are owned. The
    // caller must keep the first two alive as long as this object.
    PageRendering(const fs::path& pdf, std::string_view bytes, fs::path folder, std::string stem,
                  std::size_t pages)
        : m_pdf(pdf), m_bytes(bytes), m_folder(std::move(folder)), m_stem(std::move(stem)), m_pages(pages) {}

    // Renders every page; the error of the first page that failed.
    std::expected<void, std::string> run(unsigned workers);

private:
    void work();
    std::expected<void, std::string> render(poppler::document& document, std::size_t index);
    void fail(std::size_t index, std::string text);

    const fs::path& m_pdf;
    std::string_view m_bytes;
    fs::path m_folder;
    std::string m_stem;
    std::size_t m_pages;
    // Zero-based index of the next page that no worker has taken yet.
    std::atomic<std::size_t> m_next{0};
    // Read without the mutex between pages, as the signal to take no more work.
    std::atomic<bool> m_failed{false};
    std::mutex m_mutex;
    // Failure with the lowest page index so far; guarded by m_mutex while workers run.
    std::optional<std::pair<std::size_t, std::string>> m_error;
};

// The calling thread works too, so four workers mean three new threads.
std::expected<void, std::string> PageRendering::run(unsigned workers) {
    std::vector<std::jthread> threads;
    for (unsigned i = 1; i < workers; ++i)
        threads.emplace_back([this] { work(); });
    work();
    // The join has to come before m_error is read, since that read takes no lock.
    threads.clear(); // joins
    if (m_error)
        return std::unexpected(m_error->second);
    return {};
}

void PageRendering::work() {
    ImageThreadScope scope;
    // poppler does not copy raw data, so m_bytes must outlive this document.
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(m_bytes.data(), static_cast<int>(m_bytes.size())));
    // A load failure belongs to no page; filing it under index 0 gives it precedence over errors
    // of later pages.
    if (!document || document->is_locked()) {
        fail(0, fmt::format("Không đọc được {}", path_to_utf8(m_pdf)));
        return;
    }
    // The flag is checked only before a page is taken, so pages already handed out are finished.
    // All pages before a failed one were handed out earlier, which lets a lower-numbered failure
    // still be recorded.
    while (!m_failed.load()) {
        // The atomic increment gives each index to a single worker. The counter may run past
        // m_pages, once for each worker that finds nothing left.
        std::size_t index = m_next.fetch_add(1);
        if (index >= m_pages)
            return;
        if (auto rendered = render(*document, index); !rendered)
            fail(index, rendered.error());
    }
}

void PageRendering::fail(std::size_t index, std::string text) {
    std::lock_guard lock(m_mutex);
    m_failed = true;
    // Workers may fail out of order: if index 5 is recorded and index 3 fails afterwards, 3
    // replaces it.
    if (!m_error || index < m_error->first)
        m_error = std::pair(index, std::move(text));
}

std::expected<void, std::string> PageRendering::render(poppler::document& document, std::size_t index) {
    std::unique_ptr<poppler::page> page(document.create_page(static_cast<int>(index)));
    if (!page)
        return std::unexpected(fmt::format("Không đọc được trang {}", index + 1));
    poppler::rectf box = page->page_rect();
    double width_pt = box.width(), height_pt = box.height();
    // The page is rendered turned by its /Rotate; its size as shown is the turned one.
    poppler::page::orientation_enum turn = page->orientation();
    if (turn == poppler::page::landscape || turn == poppler::page::seascape)
        std::swap(width_pt, height_pt);
    std::uint32_t w = page_render_width(width_pt);
    // Rejecting empty sizes here also keeps the division by width_pt below away from zero.
    if (w == 0 || !(height_pt > 0.0))
        return std::unexpected(fmt::format("Trang {} không có kích thước", index + 1));
    // The resolution is derived from the truncated width, so the drawn page fills exactly w
    // pixels. For 595 × 842 pt, w is 1239, res about 149.93 and the height 1753.34, rounded to
    // 1753.
    double res = w * 72.0 / width_pt;
    double h_exact = std::max(1.0, std::round(height_pt * res / 72.0));
    // The product is compared as a double, where it cannot wrap as 32-bit integers would, and
    // before any pixel memory is requested.
    if (static_cast<double>(w) * h_exact > static_cast<double>(max_image_pixels) || w > INT_MAX)
        return std::unexpected(fmt::format("Trang {} quá lớn: {} × {} điểm ảnh", index + 1, w, h_exact));
    int h = static_cast<int>(h_exact);

    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_argb32);
    poppler::image image = renderer.render_page(page.get(), res, res, 0, 0, static_cast<int>(w), h);
    // The size is compared as well because the code below reads h rows from the image's buffer.
    if (!image.is_valid() || image.width() != static_cast<int>(w) || image.height() != h)
        return std::unexpected(fmt::format("Không vẽ được trang {}", index + 1));

    // Encoding can fail in two ways, by a vips exception or by an error inside this value; both
    // are turned into the page's error.
    std::expected<PixelBuffer, std::string> png;
    try {
        // argb32 is B, G, R, A in memory and always opaque: the file keeps R, G, B.
        VImage bgra = VImage::new_from_memory(const_cast<char*>(image.const_data()),
                                              static_cast<std::size_t>(image.bytes_per_row()) * h,
                                              image.bytes_per_row() / 4, h, 4, VIPS_FORMAT_UCHAR);
        // The buffer is wrapped at its full row length, padding included. With w = 1239, rows of
        // 4960 bytes would make 1240 columns, and the crop drops the extra one. The wrapped pixels
        // are not copied, so the poppler image must live until encoding is done.
        if (bgra.width() != static_cast<int>(w))
            bgra = bgra.crop(0, 0, static_cast<int>(w), h);
        // Joining bands 2, 1, 0 reorders the colours and leaves alpha out; the copy only changes
        // the interpretation tag.
        VImage rgb = VImage::bandjoin({bgra[2], bgra[1], bgra[0]})
                         .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        // zlib's default level with adaptive row filters, as PNG writers usually do.
        png = encode_image(rgb, ".png",
                           VImage::option()
                               ->set("compression", 6)
                               ->set("filter", VIPS_FOREIGN_PNG_FILTER_ALL)
                               ->set("strip", true));
    } catch (const vips::VError& e) {
        return std::unexpected(image_error_text(e));
    }
    if (!png)
        return std::unexpected(png.error());
    fs::path file = m_folder / path_from_utf8(page_image_file_name(m_stem, index + 1, m_pages));
    return write_new_file(file, png->view());
}

} // namespace

JobOutcome job_pdf_to_png(const fs::path& pdf) {
    ImageThreadScope scope;
    prepare_poppler();
    // poppler takes the document's size as an int.
    static_assert(max_job_input_bytes <= static_cast<std::uint64_t>(INT_MAX));
    sys::InputResult read = sys::read_input_file(pdf, max_job_input_bytes);
    if (read.outcome == sys::InputOutcome::TooLarge)
        return std::unexpected(fmt::format("Không đọc được {}: file quá lớn", path_to_utf8(pdf)));
    if (read.outcome != sys::InputOutcome::Read)
        return std::unexpected(failure_of_file(pdf, sys::input_failure_reason(read)));

    (void)take_poppler_message();
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(read.bytes.data(), static_cast<int>(read.bytes.size())));
    if (!document) {
        // poppler gives no reason; the object model tells a damaged file from an encrypted one.
        auto opened = open_pdf_document(pdf);
        if (!opened)
            return std::unexpected(opened.error());
        return std::unexpected(fmt::format("Không đọc được {}", path_to_utf8(pdf)));
    }
    if (document->is_locked())
        return std::unexpected(std::string(password_text));
    auto pages = static_cast<std::size_t>(std::max(0, document->pages()));
    document.reset();
    if (pages == 0) {
        // No page poppler can reach (none at all, or a page count it refuses): nothing to render,
        // and no folder to leave behind.
        std::string reason = take_poppler_message();
        return std::unexpected(unreadable_text(pdf, reason.empty() ? no_pages_text : reason));
    }

    std::string stem = file_stem_or_default(pdf);
    auto folder = create_unique_output(parent_dir_or_dot(pdf), fmt::format("{} (ảnh)", stem), "");
    if (!folder)
        return std::unexpected(folder.error());

    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    auto workers = static_cast<unsigned>(std::min<std::size_t>({pages, cores, 4}));
    PageRendering rendering(pdf, read.bytes, *folder, stem, pages);
    if (auto rendered = rendering.run(std::max(1u, workers)); !rendered) {
        // Pages already written stay; a folder that got none goes (remove takes only an empty one).
        std::error_code ec;
        fs::remove(*folder, ec);
        return std::unexpected(rendered.error());
    }
    return JobSuccess{*folder, fmt::format("{} ảnh PNG (~150 DPI)", pages)};
}

} // namespace orvi
