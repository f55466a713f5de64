#pragma once
// The viewer's steps in the island's frame: take the threads' messages, show the viewer's own
// window, keep repainting while the viewer waits for something, and drop a closed viewer.

#include "pdfview/pdf_viewer.h"
#include "ui/frame.h"

#include <memory>
#include <string>

namespace orvi {

// The viewer window's fixed identity among the shell's second windows.
inline constexpr std::uint64_t viewer_viewport_id = 0x4f72766950646656; // "OrviPdfV"
inline constexpr int viewer_window_width = 1020, viewer_window_height = 780;
inline constexpr int viewer_min_width = 640, viewer_min_height = 420;

// "Orvi · {}" with the file name.
std::string viewer_window_title(const PdfViewer& viewer);

// Shows the viewer's native window for this frame, its content drawn by pdf_viewer_window.
void show_viewer_window(PdfViewer& viewer, ui::Frame& frame);

// Whether the viewer waits for something that a timed repaint picks up: a save, a render
// request, or the page texts.
bool viewer_busy(const PdfViewer& viewer);

// The whole step, while `pdf` holds a viewer: drain, show, the 120-ms repaint while busy, and the
// drop of a viewer whose window was closed.
void run_pdf_viewer(std::unique_ptr<PdfViewer>& pdf, ui::Frame& frame);

} // namespace orvi
