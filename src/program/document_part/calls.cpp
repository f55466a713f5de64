// The island program's side of the document part: the functions through which its jobs and viewer
// threads reach the document libraries, each loading orvi-documents.so on first use (or sooner, on
// a thread, once the tools tab holds files) and calling the same function there. They take the place of the static libraries' own definitions, so
// nothing in the program refers to qpdf, poppler or libvips and the linker (--as-needed) leaves
// those libraries out of its start. Every caller is a job or viewer thread, never the UI thread:
// loading the part (tens of milliseconds) never holds up a frame.

#include "docs/tool_job.h"
#include "pdfview/page_render.h"
#include "pdfview/page_texts.h"
#include "pdfview/save_edits.h"
#include "program/document_part/document_part.h"
#include "sys/program_part.h"

#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace orvi {

namespace fs = std::filesystem;

namespace {

std::expected<const DocumentPart*, std::string> document_part() {
    return sys::program_part_table<DocumentPart>(document_part_file, document_part_entry);
}

} // namespace

void prepare_tool_jobs() {
    static std::once_flag once;
    // A failure shows when a job or the viewer asks for the part again.
    std::call_once(once, [] { std::thread([] { (void)document_part(); }).detach(); });
}

JobOutcome run_tool_job(DocTool tool, std::vector<fs::path> inputs) {
    auto part = document_part();
    if (!part)
        return std::unexpected(part.error());
    return (*part)->run_tool_job(tool, std::move(inputs));
}

void render_pages(Receiver<std::uint32_t> requests, Sender<ViewerMsg> messages, fs::path path,
                  RepaintHandle ctx, std::function<void()> first_page_done) {
    auto part = document_part();
    if (!part) {
        messages.send(ViewerMsg{ViewerMsg::Failed{part.error()}});
        ctx.request_repaint();
        // No first page will come: what waits for it goes on.
        if (first_page_done)
            first_page_done();
        return;
    }
    (*part)->render_pages(std::move(requests), std::move(messages), std::move(path), std::move(ctx),
                          std::move(first_page_done));
}

void extract_page_texts(Sender<ViewerMsg> messages, fs::path path, RepaintHandle ctx) {
    auto part = document_part();
    if (!part) {
        // As for a file that cannot be read: no texts, so the search finds nothing.
        messages.send(ViewerMsg{ViewerMsg::Texts{}});
        ctx.request_repaint();
        return;
    }
    (*part)->extract_page_texts(std::move(messages), std::move(path), std::move(ctx));
}

void save_edits_worker(Sender<ViewerMsg> messages, fs::path source, std::vector<PageOrderEntry> page_order,
                       PageAnnotations annotations) {
    auto part = document_part();
    if (!part) {
        messages.send(ViewerMsg{ViewerMsg::Saved{std::unexpected(part.error())}});
        return;
    }
    (*part)->save_edits_worker(std::move(messages), std::move(source), std::move(page_order),
                               std::move(annotations));
}

} // namespace orvi
