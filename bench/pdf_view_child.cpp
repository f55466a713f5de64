// The viewer's side of bench_pdf_view (pdf_view.cpp), a program of its own so that it loads what
// the viewer core uses and nothing of the benchmark's corpus writer:
//   bench_pdf_view_child --start F | --first F | --all F | --scroll F

#include "pdfview/page_render.h"
#include "pdfview/pdf_viewer.h"
#include "pdfview/viewer_messages.h"
#include "sys/fonts.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <semaphore>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

long peak_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Child: the viewer core as its window drives it, threads and all: open the viewer, and once the
// page sizes are in, ask for page 1 as the page list does, until its texture is there. It ends at
// once, without waiting for the text thread, as pdftoppm ends once its page is written.
int child_first(const fs::path& file) {
    // The loop sleeps until a thread asks for a repaint, as the island's loop does.
    std::counting_semaphore<> woken(0);
    orvi::RepaintHandle ctx;
    ctx.set_waker([&woken] { woken.release(); });
    auto viewer = orvi::open_pdf_view(file, orvi::mode_view, ctx);
    auto deadline = Clock::now() + std::chrono::minutes(1);
    while (Clock::now() < deadline) {
        (void)ctx.take_deadline();
        orvi::drain_viewer_messages(*viewer);
        if (!viewer->page_sizes.empty() && orvi::page_texture(*viewer, 0))
            std::_Exit(0);
        if (viewer->status_text.starts_with("Lỗi"))
            break;
        (void)woken.try_acquire_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "the first page did not come: %s\n", viewer->status_text.c_str());
    std::_Exit(1);
}

// Child: every page rendered in order.
int child_all(const fs::path& file) {
    auto doc = orvi::RenderDocument::open(file);
    if (!doc || !doc->page_sizes())
        return 1;
    for (std::uint32_t i = 0; i < doc->page_count(); ++i)
        if (!doc->render(i, orvi::render_width))
            return 1;
    return 0;
}

// Child: the viewer core scrolling from the first to the last page, three pages in view, once
// the page texts are in; prints the peak resident size in KiB after the first 100 pages and at
// the end.
int child_scroll(const fs::path& file) {
    orvi::RepaintHandle ctx;
    auto viewer = orvi::open_pdf_view(file, orvi::mode_view, ctx);
    auto deadline = Clock::now() + std::chrono::minutes(10);
    while ((viewer->page_sizes.empty() || !viewer->page_texts) && Clock::now() < deadline) {
        orvi::drain_viewer_messages(*viewer);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto n = static_cast<std::uint32_t>(viewer->page_sizes.size());
    if (n == 0) {
        std::fprintf(stderr, "the document did not open: %s\n", viewer->status_text.c_str());
        return 1;
    }
    long after_100 = -1;
    for (std::uint32_t top = 0; top < n; ++top) {
        viewer->visible_pages.clear();
        for (std::uint32_t i = top; i < std::min(n, top + 3); ++i)
            viewer->visible_pages.push_back(i);
        while (Clock::now() < deadline) {
            orvi::drain_viewer_messages(*viewer);
            bool all = true;
            for (std::uint32_t i : viewer->visible_pages)
                all = orvi::page_texture(*viewer, i) != nullptr && all;
            if (all)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (viewer->page_textures.size() > orvi::max_page_textures) {
            std::fprintf(stderr, "%zu textures cached at page %u\n", viewer->page_textures.size(), top);
            return 1;
        }
        if (top == 99)
            after_100 = peak_rss_kib();
    }
    std::printf("%ld %ld\n", after_100, peak_rss_kib());
    // The render thread ends once the viewer is gone; wait for it, so that it is not inside
    // poppler while the process ends.
    orvi::Receiver<orvi::ViewerMsg> messages = std::move(viewer->msg_rx);
    viewer.reset();
    while (messages.recv_for(std::chrono::milliseconds(50)).status != orvi::RecvStatus::Closed)
        ;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    std::string mode = argv[1];
    // The program's start as the island has it when a viewer opens: its libraries loaded, and the
    // system's font configuration read (the island looks up its own faces there before its first
    // frame, and poppler finds a page's fonts through the same configuration). Nothing else done.
    constexpr std::array<std::string_view, 1> family{"DejaVu Sans"};
    (void)orvi::sys::find_font_file(family, orvi::sys::FontWeight::Regular);
    if (mode == "--start")
        return 0;
    if (mode == "--first")
        return child_first(argv[2]);
    if (mode == "--all")
        return child_all(argv[2]);
    if (mode == "--scroll")
        return child_scroll(argv[2]);
    return 2;
}
