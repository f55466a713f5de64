/*
 * Runs the viewer for one frame. Messages are applied before the window is shown, so their results
 * appear in the same frame; the viewer is destroyed last, after its final use.
 */
#include "pdfview/viewer_frame.h"

#include "pdfview/viewer_messages.h"
#include "pdfview/viewer_window.h"
#include "ui/icons.h"

#include <fmt/format.h>

namespace orvi {

std::string viewer_window_title(const PdfViewer& viewer) {
    return fmt::format("Orvi · {}", viewer.pdf_title);
}

void show_viewer_window(PdfViewer& viewer, ui::Frame& frame) {
    ui::ViewportOptions options;
    options.id = viewer_viewport_id;
    options.title = viewer_window_title(viewer);
    options.width = viewer_window_width;
    options.height = viewer_window_height;
    options.min_width = viewer_min_width;
    options.min_height = viewer_min_height;
    options.icon_rgba = small_icon_rgba();
    options.icon_size = 32;
    frame.show_viewport(options, [&viewer](ui::Frame& window) { pdf_viewer_window(viewer, window); });
}

bool viewer_busy(const PdfViewer& viewer) {
    // `page_texts` is tested for presence, not content: texts that have arrived end the wait even
    // if they are all blank.
    return viewer.saving || !viewer.requested_pages.empty() || !viewer.page_texts;
}

void run_pdf_viewer(std::unique_ptr<PdfViewer>& pdf, ui::Frame& frame) {
    if (!pdf)
        return;
    drain_viewer_messages(*pdf);
    show_viewer_window(*pdf, frame);
    // Without this timed repaint, messages would wait in the channel until something else caused a
    // frame.
    if (viewer_busy(*pdf))
        frame.request_repaint_after(busy_repaint_seconds);
    if (!pdf->window_open) {
        pdf.reset();
        // The window closes after the next frame, the first that does not show it.
        frame.request_repaint();
    }
}

} // namespace orvi
