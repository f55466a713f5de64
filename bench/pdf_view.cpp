// The viewer's rendering measured against pdftoppm in the same run, both as processes on the same
// file: the time to the first page (the viewer core opening the file, with its render and text
// threads, until page 1's texture is made; pdftoppm writing page 1) and the render
// time per page at 900 pixels wide over a 200-page document. Then the viewer core's peak memory
// while it scrolls a 100-page and a 1,000-page document from top to bottom, three pages in view,
// requesting pages as the page list does and keeping its texture cache. Prints the ratios; the
// targets are the first page ≤ 1.1 × pdftoppm's time, render time ≤ 1.2 × pdftoppm's and a peak
// that does not grow with the page count.
//
//   bench_pdf_view            run everything (needs pdftoppm on PATH); the viewer's side runs in
//                             bench_pdf_view_child (pdf_view_child.cpp) beside it

#include "bench_support.h"
#include "pdf_corpus.h"

#include <fmt/format.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using orvi::bench::Clock;

namespace {

// Text pages with a drawing, and every tenth page a 600 × 600 photo-like image: what reports
// and scans mix.
void write_corpus(const fs::path& path, int pages) {
    orvi::bench::GeneratedPdf doc;
    std::mt19937 rng(11);
    for (int k = 0; k < pages; ++k) {
        QPDFObjectHandle resources = doc.font_resources();
        std::string content = "0.2 0.4 0.8 rg 40 40 200 120 re f 0 g BT /F1 10 Tf 40 800 Td 12 TL\n";
        for (int l = 0; l < 55; ++l)
            content += fmt::format("(Dong {} trang {}: noi dung mau {} cua bao cao hang quy) '\n", l, k + 1,
                                   rng() % 100000);
        content += "ET\n";
        if (k % 10 == 9) {
            const int w = 600, h = 600;
            std::string pixels(static_cast<std::size_t>(w) * h * 3, '\0');
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::size_t at = (static_cast<std::size_t>(y) * w + x) * 3;
                    pixels[at] = static_cast<char>((x + k) & 0xff);
                    pixels[at + 1] = static_cast<char>((y * 3) & 0xff);
                    pixels[at + 2] = static_cast<char>((rng() % 32) + ((x ^ y) & 0xc0));
                }
            doc.draw_image(resources, orvi::bench::rgb_image(doc.pdf, pixels, w, h), content);
        }
        doc.add_page(resources, content);
    }
    doc.finish();
    QPDFWriter writer(doc.pdf, path.c_str());
    writer.setCompressStreams(true);
    writer.write();
}

// Runs argv as a child process and returns its wall time in seconds (-1 when it failed).
double timed_run(const std::vector<std::string>& argv,
                 orvi::bench::ChildOutput output = orvi::bench::ChildOutput::OutputNull) {
    auto start = Clock::now();
    int code = orvi::bench::run_process(argv, output);
    double seconds = orvi::bench::seconds_since(start);
    return code == 0 ? seconds : -1;
}

// The best of `runs` (the machine is shared: the fastest run is the least disturbed).
double best_of(int runs, const std::vector<std::string>& argv) {
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        double t = timed_run(argv);
        if (t < 0)
            return -1;
        best = best < 0 ? t : std::min(best, t);
    }
    return best;
}

struct ScrollPeaks {
    long after_100 = -1, at_end = -1;
};

ScrollPeaks scroll_peak(const std::string& self, const fs::path& file) {
    int out[2];
    if (pipe(out) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(self.c_str(), self.c_str(), "--scroll", file.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[64];
    ssize_t got = 0;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    ScrollPeaks peaks;
    char* end = nullptr;
    peaks.after_100 = std::strtol(text.c_str(), &end, 10);
    peaks.at_end = std::strtol(end, nullptr, 10);
    return peaks;
}

} // namespace

int main() {
    // The measured side runs in a program of its own, which loads only what the viewer core uses.
    std::string self = (fs::canonical("/proc/self/exe").parent_path() / "bench_pdf_view_child").string();
    fs::path dir = fs::temp_directory_path() / fmt::format("orvi-bench-pdf-view-{}", getpid());
    fs::create_directories(dir);
    fs::path doc200 = dir / "report-200.pdf", doc100 = dir / "report-100.pdf",
             doc1000 = dir / "report-1000.pdf";
    write_corpus(doc200, 200);
    write_corpus(doc100, 100);
    write_corpus(doc1000, 1000);
    fs::path out = dir / "ppm";
    fs::create_directories(out);
    std::string prefix = (out / "p").string();

    std::vector<std::string> ppm_first{
        "pdftoppm", "-f", "1", "-l", "1", "-scale-to-x", "900", "-scale-to-y", "-1", doc200.string(), prefix};
    std::vector<std::string> ppm_all{"pdftoppm", "-scale-to-x",   "900", "-scale-to-y",
                                     "-1",       doc200.string(), prefix};
    // The first page and each program's bare start, the four taking turns so that they meet the
    // same load on a shared machine.
    double ours_first = -1, theirs_first = -1, ours_start = -1, theirs_start = -1;
    bool failed = false;
    auto keep_best = [&failed](double& best, double t) {
        if (t < 0)
            failed = true;
        else if (best < 0 || t < best)
            best = t;
    };
    for (int round = 0; round < 15; ++round) {
        keep_best(ours_first, timed_run({self, "--first", doc200.string()}));
        keep_best(theirs_first, timed_run(ppm_first));
        keep_best(ours_start, timed_run({self, "--start", doc200.string()}));
        keep_best(theirs_start, timed_run({"pdftoppm", "-v"}, orvi::bench::ChildOutput::AllNull));
    }
    double ours_all = best_of(3, {self, "--all", doc200.string()});
    double theirs_all = best_of(3, ppm_all);
    if (failed || ours_all < 0 || theirs_all < 0) {
        std::fprintf(stderr, "a run failed (is pdftoppm installed?)\n");
        fs::remove_all(dir);
        return 1;
    }
    // The island loads the viewer's libraries once (with its document part, when the first document
    // opens) and has read the font configuration for its own faces before its first frame: from
    // then on a first page waits for the work after the start, which is what the target is about.
    // The child links the viewer core directly and reads the font configuration as its start, so
    // the part's loading is in neither figure and the configuration only in the whole process's.
    std::printf(
        "time to first page (200 pages), whole process (the viewer's start reading the font configuration): "
        "viewer %.1f ms, pdftoppm %.1f ms, ratio %.2f\n",
        ours_first * 1e3, theirs_first * 1e3, ours_first / theirs_first);
    std::printf("time to first page after the program's start (bare start: viewer %.1f ms, pdftoppm -v %.1f "
                "ms): viewer %.1f ms, pdftoppm %.1f ms, ratio %.2f (target <= 1.1)\n",
                ours_start * 1e3, theirs_start * 1e3, (ours_first - ours_start) * 1e3,
                (theirs_first - theirs_start) * 1e3,
                (ours_first - ours_start) / (theirs_first - theirs_start));
    std::printf("render per page at 900 px (200 pages): viewer %.2f ms, pdftoppm %.2f ms, ratio %.2f (target "
                "<= 1.2)\n",
                ours_all * 1e3 / 200, theirs_all * 1e3 / 200, ours_all / theirs_all);

    ScrollPeaks short_doc = scroll_peak(self, doc100);
    ScrollPeaks long_doc = scroll_peak(self, doc1000);
    if (short_doc.at_end <= 0 || long_doc.after_100 <= 0 || long_doc.at_end <= 0) {
        std::fprintf(stderr, "a scroll run failed\n");
        fs::remove_all(dir);
        return 1;
    }
    std::printf(
        "peak memory scrolling 1000 pages: after page 100 %.1f MiB, after page 1000 %.1f MiB, ratio %.2f "
        "(target: flat)\n",
        long_doc.after_100 / 1024.0, long_doc.at_end / 1024.0,
        static_cast<double>(long_doc.at_end) / long_doc.after_100);
    std::printf("peak memory, whole document scrolled: 100 pages %.1f MiB, 1000 pages %.1f MiB, ratio %.2f "
                "(the difference is the page texts and the document's own tables)\n",
                short_doc.at_end / 1024.0, long_doc.at_end / 1024.0,
                static_cast<double>(long_doc.at_end) / short_doc.at_end);
    fs::remove_all(dir);
    return 0;
}
