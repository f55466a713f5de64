// Compress, merge and split measured against qpdf in the same run and the same way (in-process:
// qpdf through its own command-line job, with the same output settings as ours), on a corpus made
// here: a text-heavy, an image-heavy and a many-small-pages document, a Flate-compressed scan, and
// files to merge, plain and already compressed. Our jobs sync every output to the disk before they
// report it done, so qpdf's outputs are synced inside its timing too. Prints size and time ratios
// (ours / qpdf's); the targets are size ≤ 1, and time ≤ 1.2 for compress and ≤ 1 for merge and split.

#include "bench_support.h"
#include "docs/pdf_jobs.h"
#include "pdf_corpus.h"
#include "sys/files.h"

#include <fmt/format.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using orvi::bench::best_seconds;

namespace {

enum class Corpus { TextHeavy, ImageHeavy, ManyPages, Small, Scan };

// A document of `pages` pages; its streams are stored uncompressed or at zlib's fastest level,
// as scanners and office exports often leave them.
void write_corpus(const fs::path& path, Corpus kind, int pages) {
    orvi::bench::GeneratedPdf doc;
    std::mt19937 rng(7);
    for (int k = 0; k < pages; ++k) {
        std::string content;
        QPDFObjectHandle resources = doc.font_resources();
        int lines = kind == Corpus::TextHeavy   ? 60
                    : kind == Corpus::ManyPages ? 3
                    : kind == Corpus::Small     ? 10
                                                : 1;
        content += "BT /F1 9 Tf 40 800 Td 11 TL\n";
        for (int l = 0; l < lines; ++l)
            content +=
                fmt::format("(Dong {} trang {}: van ban mau {} de kiem tra nen) '\n", l, k, rng() % 100000);
        content += "ET\n";
        if (kind == Corpus::ImageHeavy || kind == Corpus::Scan) {
            // A scan: one large, noisy greyish page image per page.
            const int w = kind == Corpus::Scan ? 1200 : 500, h = kind == Corpus::Scan ? 1600 : 500;
            std::string pixels(static_cast<std::size_t>(w) * h * 3, '\0');
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::size_t at = (static_cast<std::size_t>(y) * w + x) * 3;
                    pixels[at] = static_cast<char>((x + k * 13) & 0xff);
                    pixels[at + 1] = static_cast<char>((y * 2) & 0xff);
                    pixels[at + 2] = static_cast<char>((rng() % 16) + ((x ^ y) & 0xf0));
                }
            doc.draw_image(resources, orvi::bench::rgb_image(doc.pdf, pixels, w, h), content);
        }
        doc.add_page(resources, content);
    }
    doc.finish();
    QPDFWriter writer(doc.pdf, path.c_str());
    writer.setStaticID(true);
    // Text stays uncompressed; images are Flate-compressed at level 1; a scan is compressed whole.
    writer.setCompressStreams(kind == Corpus::ImageHeavy || kind == Corpus::Scan);
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.write();
}

// qpdf's own command-line job, run in this process like our jobs.
int run_qpdf(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"qpdf"};
    for (const auto& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    try {
        QPDFJob job;
        job.initializeFromArgv(argv.data());
        job.run();
        return job.getExitCode();
    } catch (const std::exception& e) {
        fmt::print("qpdf failed: {}\n", e.what());
        return 2;
    }
}

// The output settings of our merge and split: plain streams compressed at level 9, compressed
// ones kept, object streams.
const std::vector<std::string> same_output = {"--compression-level=9", "--object-streams=generate"};

// The same objects may be numbered in another order than qpdf's command line numbers them (and the
// header's version differ), which moves a few bytes in the compressed object streams: a size
// within a thousandth of qpdf's is the same size.
constexpr double same_size = 1.001;

// qpdf leaves its output in the page cache; ours is on the disk when the job ends.
void sync_outputs(const fs::path& path) {
    if (fs::is_directory(path)) {
        for (const auto& entry : fs::directory_iterator(path))
            (void)orvi::sys::sync_written_file(entry.path());
        return;
    }
    (void)orvi::sys::sync_written_file(path);
}

std::uintmax_t folder_size(const fs::path& dir) {
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        total += entry.file_size();
    return total;
}

} // namespace

int main() {
    fs::path dir = fs::temp_directory_path() / fmt::format("orvi-bench-pdf-{}", getpid());
    fs::create_directories(dir);
    bool ok = true;
    struct Item {
        std::string name;
        Corpus kind;
        int pages;
    };
    const Item items[] = {{"text-heavy", Corpus::TextHeavy, 400},
                          {"image-heavy", Corpus::ImageHeavy, 12},
                          {"many-pages", Corpus::ManyPages, 3000}};
    fmt::print("{:<12} {:>10} {:>10} {:>10} {:>8} {:>8}\n", "compress", "source", "ours", "qpdf", "size",
               "time");
    for (const Item& item : items) {
        fs::path source = dir / (item.name + ".pdf");
        write_corpus(source, item.kind, item.pages);
        fs::path ours = dir / (item.name + " (nén).pdf");
        fs::path theirs = dir / (item.name + "-qpdf.pdf");
        std::uintmax_t our_size = 0;
        double our_time = best_seconds(5, [&] {
            fs::remove(ours);
            auto result = orvi::job_compress_pdf(source);
            if (!result) {
                fmt::print("compress failed: {}\n", result.error());
                ok = false;
                return;
            }
            our_size = fs::file_size(result->output);
        });
        double their_time = best_seconds(5, [&] {
            run_qpdf({"--recompress-flate", "--compression-level=9", "--object-streams=generate",
                      source.string(), theirs.string()});
            sync_outputs(theirs);
        });
        std::uintmax_t their_size = fs::file_size(theirs);
        double size_ratio = static_cast<double>(our_size) / static_cast<double>(their_size);
        double time_ratio = our_time / their_time;
        fmt::print("{:<12} {:>10} {:>10} {:>10} {:>8.3f} {:>8.3f}\n", item.name, fs::file_size(source),
                   our_size, their_size, size_ratio, time_ratio);
        ok = ok && size_ratio <= same_size && time_ratio <= 1.2;
    }

    auto report = [&](const std::string& what, double ours_s, double theirs_s, std::uintmax_t ours_b,
                      std::uintmax_t theirs_b) {
        double time_ratio = ours_s / theirs_s;
        double size_ratio = static_cast<double>(ours_b) / static_cast<double>(theirs_b);
        fmt::print("{:<28} ours {:.4f} s {:>9} B, qpdf {:.4f} s {:>9} B, size {:.3f}, time {:.3f}\n", what,
                   ours_s, ours_b, theirs_s, theirs_b, size_ratio, time_ratio);
        ok = ok && size_ratio <= same_size && time_ratio <= 1.0;
    };

    // Merge: 50 small plain files; and 8 already-compressed ones (4 scans, 4 image pages).
    struct MergeSet {
        std::string name;
        Corpus kind;
        int files, pages;
    };
    const MergeSet merges[] = {{"merge 50 plain", Corpus::Small, 50, 4},
                               {"merge 4 scans", Corpus::Scan, 4, 3},
                               {"merge 4 image files", Corpus::ImageHeavy, 4, 6}};
    for (const MergeSet& set : merges) {
        fs::path sub = dir / set.name;
        fs::create_directories(sub);
        std::vector<fs::path> inputs;
        for (int i = 0; i < set.files; ++i) {
            inputs.push_back(sub / fmt::format("part {:02}.pdf", i));
            write_corpus(inputs.back(), set.kind, set.pages);
        }
        fs::path ours = sub / "Gộp - part 00.pdf";
        double our_time = best_seconds(5, [&] {
            fs::remove(ours);
            auto result = orvi::job_merge_pdf(inputs);
            if (!result) {
                fmt::print("merge failed: {}\n", result.error());
                ok = false;
            }
        });
        std::vector<std::string> args{"--empty", "--pages"};
        for (const auto& p : inputs)
            args.push_back(p.string());
        args.push_back("--");
        args.insert(args.end(), same_output.begin(), same_output.end());
        fs::path theirs = sub / "merged-qpdf.pdf";
        args.push_back(theirs.string());
        double their_time = best_seconds(5, [&] {
            run_qpdf(args);
            sync_outputs(theirs);
        });
        report(set.name, our_time, their_time, fs::file_size(ours), fs::file_size(theirs));
    }

    // Split: the corpus documents, the scan among them.
    const Item splits[] = {{"split text-heavy", Corpus::TextHeavy, 200},
                           {"split image-heavy", Corpus::ImageHeavy, 12},
                           {"split scan", Corpus::Scan, 8}};
    for (const Item& item : splits) {
        fs::path sub = dir / item.name;
        fs::create_directories(sub);
        fs::path source = sub / "doc.pdf";
        write_corpus(source, item.kind, item.pages);
        fs::path ours = sub / "doc (tách trang)";
        double our_time = best_seconds(5, [&] {
            fs::remove_all(ours);
            auto result = orvi::job_split_pages(source);
            if (!result) {
                fmt::print("split failed: {}\n", result.error());
                ok = false;
            }
        });
        fs::path theirs = sub / "qpdf";
        double their_time = best_seconds(5, [&] {
            fs::remove_all(theirs);
            fs::create_directories(theirs);
            std::vector<std::string> args{"--split-pages"};
            args.insert(args.end(), same_output.begin(), same_output.end());
            args.push_back(source.string());
            args.push_back((theirs / "page-%d.pdf").string());
            run_qpdf(args);
            sync_outputs(theirs);
        });
        report(item.name, our_time, their_time, folder_size(ours), folder_size(theirs));
    }

    fs::remove_all(dir);
    fmt::print("{}\n", ok ? "targets met" : "targets missed");
    return ok ? 0 : 1;
}
