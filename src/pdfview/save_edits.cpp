/*
 * Decides whether there is anything to save and starts a detached thread for it. std::thread
 * copies its arguments, so later edits in the viewer do not reach a running save.
 */
#include "pdfview/save_edits.h"

#include <fmt/format.h>

#include <system_error>
#include <thread>

namespace orvi {

bool has_edits(std::size_t page_count, std::span<const PageOrderEntry> page_order, const PageAnnotations& annotations) {
    for (const auto& [page, marks] : annotations)
        if (!marks.empty())
            return true;
    if (page_order.size() != page_count)
        return true;
    // Order entries count pages from 1: index 0 must hold page 1, index 1 page 2.
    for (std::size_t i = 0; i < page_order.size(); ++i)
        if (page_order[i].page != i + 1 || page_order[i].rotation != 0)
            return true;
    return false;
}

void start_save(PdfViewer& viewer) {
    if (viewer.saving)
        return;
    viewer.saving = true;
    viewer.status_text = "Đang lưu…";
    try {
        std::thread(save_edits_worker, viewer.msg_tx, viewer.pdf_path, viewer.page_order, viewer.annotations).detach();
    } catch (const std::system_error& e) {
        viewer.saving = false;
        viewer.status_text = fmt::format("Lỗi: {}", e.what());
    }
}

} // namespace orvi
