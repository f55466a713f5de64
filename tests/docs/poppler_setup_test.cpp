// poppler drawn from many threads at once, as the page workers of "PDF sang ảnh" and the viewer's
// page and text threads do.

#include "docs/pdf_fixtures.h"
#include "pdfengine/poppler_setup.h"

#include <gtest/gtest.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <barrier>
#include <memory>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace orvi {
namespace {

// The first drawings of a process, sixteen at the same moment, each of its own document: without
// the preparation two of them free poppler's shared colour profile twice in a few processes of a
// hundred (an abort or a crash). Each round is a fresh child, as only a process's first drawings
// are at stake.
TEST(PopplerSetup, FirstDrawingsOfManyThreadsAtOnceArePrepared) {
    std::string pdf = raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>",
                               "<< /Length 21 >>\nstream\n0 0 1 rg 10 10 80 80 re f\nendstream"});
    constexpr int threads = 16;
    for (int round = 0; round < 150; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            prepare_poppler();
            std::vector<std::unique_ptr<poppler::document>> documents;
            std::vector<std::unique_ptr<poppler::page>> pages;
            for (int i = 0; i < threads; ++i) {
                documents.emplace_back(poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
                pages.emplace_back(documents.back() ? documents.back()->create_page(0) : nullptr);
                if (!pages.back())
                    ::_exit(3);
            }
            std::barrier start(threads);
            std::vector<std::thread> drawing;
            std::vector<int> drawn(threads, 0);
            for (int i = 0; i < threads; ++i)
                drawing.emplace_back([&, i] {
                    poppler::page_renderer renderer;
                    start.arrive_and_wait();
                    drawn[i] = renderer.render_page(pages[i].get(), 18.0, 18.0).is_valid() ? 1 : 0;
                });
            for (std::thread& t : drawing)
                t.join();
            for (int ok : drawn)
                if (!ok)
                    ::_exit(4);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "round " << round << ": "
            << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                    : "exit " + std::to_string(WEXITSTATUS(status)));
    }
}

} // namespace
} // namespace orvi
