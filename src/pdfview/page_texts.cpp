/*
 * Extracts a PDF's text page by page from a poppler document loaded for this call, and hands the
 * finished list to the viewer as a message. The reader knows nothing of channels: its thread body
 * passes in the test that stops it early.
 */
#include "pdfview/page_texts.h"

#include "base/utf8.h"
#include "pdfview/pdf_document_open.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <memory>
#include <mutex>

namespace orvi {

std::vector<std::string> read_page_texts(const std::filesystem::path& path,
                                         const std::function<bool()>& keep_going) {
    std::unique_ptr<poppler::document> doc = load_pdf_document(path);
    if (!doc || doc->is_locked())
        return {};
    int count = doc->pages();
    std::vector<std::string> texts;
    // A negative count cast to size_t would become a huge reservation, hence the floor of 0.
    texts.reserve(static_cast<std::size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        if (keep_going && !keep_going())
            break;
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        if (!page) {
            // The empty entry keeps entry i matched to page i + 1.
            texts.emplace_back();
            continue;
        }
        poppler::byte_array utf8 = page->text().to_utf8();
        texts.push_back(to_nfc(lossy_utf8(std::string_view(utf8.data(), utf8.size()))));
    }
    return texts;
}

void extract_page_texts(Sender<ViewerMsg> messages, std::filesystem::path path, RepaintHandle ctx) {
    // A viewer closed while a long document is read would only discard the texts.
    auto texts = read_page_texts(path, [&messages] { return messages.receiver_alive(); });
    // Sent before the repaint request, so the frame it causes can find the message waiting.
    messages.send(ViewerMsg{ViewerMsg::Texts{std::move(texts)}});
    ctx.request_repaint();
}

} // namespace orvi
