/*
 * Applies the threads' results to the viewer on the frame's side, which is why the viewer's fields
 * need no lock here. The drain hands each message to apply_viewer_message, where Apply picks the
 * overload for its kind. A rendered page also triggers eviction, which relies on the
 * `visible_pages` left by the frame drawn before.
 */
#include "pdfview/viewer_messages.h"

#include "base/fs_path.h"
#include "pdfview/search.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <span>

namespace orvi {

namespace {

// The cache keeps the textures nearest to the first visible page. Pages drawn in the last frame
// are never evicted, so that a view showing more than six of them (the arranger's grid) does not
// render its own pages over and over; the cache then holds as many as are visible.
void evict_textures(PdfViewer& viewer, std::uint32_t received) {
    std::size_t keep = std::max(max_page_textures, viewer.visible_pages.size());
    if (viewer.page_textures.size() <= keep)
        return;
    // Before any page has been drawn, the page just received serves as the centre.
    std::uint32_t reference = viewer.visible_pages.empty() ? received : viewer.visible_pages.front();
    std::vector<std::uint32_t> candidates;
    candidates.reserve(viewer.page_textures.size());
    for (const auto& [key, texture] : viewer.page_textures)
        if (std::find(viewer.visible_pages.begin(), viewer.visible_pages.end(), key) ==
            viewer.visible_pages.end())
            candidates.push_back(key);
    // With 8 textures for keys 0 to 7, pages 0 and 1 visible and a limit of 6, the excess is 2. Of
    // the 6 candidates 4 are kept, so keys 7 and 6 go.
    std::size_t excess = viewer.page_textures.size() - keep;
    std::size_t kept_candidates = candidates.size() > excess ? candidates.size() - excess : 0;
    for (std::uint32_t key : keys_to_evict(candidates, reference, kept_candidates))
        viewer.page_textures.erase(key);
}

struct Apply {
    PdfViewer& viewer;

    void operator()(ViewerMsg::Opened& m) {
        // The count is read here and for the status before the sizes are moved away.
        viewer.page_order = identity_page_order(m.sizes.size());
        viewer.status_text = fmt::format("{} trang", m.sizes.size());
        viewer.page_sizes = std::move(m.sizes);
    }
    void operator()(ViewerMsg::Page& m) {
        viewer.requested_pages.erase(m.index);
        const PageImage& image = m.image;
        viewer.page_textures[m.index] =
            ui::make_texture(static_cast<int>(image.width), static_cast<int>(image.height),
                             std::span<const std::uint8_t>(image.bgra), ui::PixelOrder::Bgra);
        evict_textures(viewer, m.index);
    }
    void operator()(ViewerMsg::Texts& m) {
        viewer.page_texts = std::move(m.texts);
        // A query typed while the texts were still being read gets its hits now.
        search_text(viewer);
    }
    void operator()(ViewerMsg::Saved& m) {
        viewer.saving = false;
        // A failed save leaves `saved_path` alone, so a copy saved earlier can still be revealed.
        if (m.result) {
            viewer.status_text = fmt::format("Đã lưu {}", path_to_utf8(m.result->filename()));
            viewer.saved_path = std::move(*m.result);
        } else {
            viewer.status_text = fmt::format("Lỗi: {}", m.result.error());
        }
    }
    void operator()(ViewerMsg::Failed& m) { viewer.status_text = fmt::format("Lỗi: {}", m.text); }
};

} // namespace

std::vector<std::uint32_t> keys_to_evict(const std::vector<std::uint32_t>& keys, std::uint32_t reference,
                                         std::size_t keep) {
    if (keys.size() <= keep)
        return {};
    std::vector<std::uint32_t> sorted = keys;
    auto distance = [reference](std::uint32_t key) {
        // Widened to signed before subtracting: in 32-bit unsigned arithmetic 2 − 5 would wrap to
        // a huge distance.
        return std::llabs(static_cast<long long>(key) - static_cast<long long>(reference));
    };
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return distance(a) > distance(b); });
    // Keys 1, 5, 9 around 4 with keep 1 sort to 9, 1, 5; the first two are returned.
    sorted.resize(keys.size() - keep);
    return sorted;
}

std::vector<PageOrderEntry> identity_page_order(std::size_t n) {
    std::vector<PageOrderEntry> order;
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        order.push_back({static_cast<std::uint32_t>(i + 1), 0});
    return order;
}

void apply_viewer_message(PdfViewer& viewer, ViewerMsg message) {
    std::visit(Apply{viewer}, message.value);
}

void drain_viewer_messages(PdfViewer& viewer) {
    while (auto message = viewer.msg_rx.try_recv())
        apply_viewer_message(viewer, std::move(*message.value));
}

} // namespace orvi
