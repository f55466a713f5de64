/*
 * Draws a throwaway page once, so that poppler's shared state is made by one thread while others
 * wait in call_once.
 */
#include "pdfengine/poppler_setup.h"

#include "pdfengine/poppler_messages.h"
#include "pdfengine/raw_pdf.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <memory>
#include <mutex>
#include <string>

namespace orvi {

namespace {

void draw_blank_page() {
    // poppler does not copy raw data, so the string is declared before the document and outlives
    // it.
    std::string pdf = raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 8 8] >>"});
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
    if (!document)
        return;
    std::unique_ptr<poppler::page> page(document->create_page(0));
    if (!page)
        return;
    poppler::page_renderer renderer;
    (void)renderer.render_page(page.get(), 9.0, 9.0);
}

} // namespace

void prepare_poppler() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The callback goes in first so that the trial drawing prints nothing; taking the message
        // afterwards keeps it out of the thread's first job.
        keep_poppler_messages();
        draw_blank_page();
        (void)take_poppler_message();
    });
}

} // namespace orvi
