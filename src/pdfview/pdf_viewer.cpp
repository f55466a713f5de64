#include "pdfview/pdf_viewer.h"

#include "base/fs_path.h"
#include "pdfview/page_render.h"
#include "pdfview/page_texts.h"

#include <functional>
#include <string_view>
#include <thread>

namespace orvi {

std::unique_ptr<PdfViewer> open_pdf_view(std::filesystem::path path, ViewerMode mode, RepaintHandle ctx) {
    auto requests = make_channel<std::uint32_t>();
    auto messages = make_channel<ViewerMsg>();
    // The text thread starts once the first page is rendered: it reads the whole document, and
    // would otherwise take the processor and poppler's shared state from the page the window waits for.
    auto start_text_thread = [tx = messages.sender, path, ctx] {
        std::thread(extract_page_texts, tx, path, ctx).detach();
    };
    std::thread(render_pages, std::move(requests.receiver), messages.sender, path, ctx,
                std::function<void()>(std::move(start_text_thread)))
        .detach();

    auto viewer = std::make_unique<PdfViewer>();
    viewer->render_tx = std::move(requests.sender);
    viewer->msg_rx = std::move(messages.receiver);
    viewer->msg_tx = std::move(messages.sender);
    viewer->pdf_title = path_to_utf8(path.filename());
    viewer->pdf_path = std::move(path);
    viewer->viewer_mode = mode;
    return viewer;
}

PageTextureHandle page_texture(PdfViewer& viewer, std::uint32_t index) {
    if (auto found = viewer.page_textures.find(index); found != viewer.page_textures.end())
        return found->second;
    // insert() reports true only for a page not yet waiting, so asking again on every frame queues
    // nothing more. The index leaves the set when its Page message is applied.
    if (viewer.requested_pages.insert(index).second)
        viewer.render_tx.send(index);
    return nullptr;
}

ViewerMode viewer_mode_from_env(const char* value) {
    if (!value)
        return mode_view;
    std::string_view text(value);
    if (text == "pages")
        return mode_arrange;
    if (text == "draw")
        return mode_annotate;
    return mode_view;
}

} // namespace orvi
