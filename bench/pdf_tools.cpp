// Compress and merge measured against the qpdf tool in the same run, on a corpus made here:
// a text-heavy, an image-heavy and a many-small-pages document, and 50 small files to merge.
// Prints size and time ratios (ours / qpdf's); the targets are size ≤ 1 and time ≤ 1.2.

#include "docs/pdf_jobs.h"

#include <fmt/format.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

enum class Corpus { TextHeavy, ImageHeavy, ManyPages, Small };

// A document of `pages` pages; its streams are stored uncompressed or at zlib's fastest level,
// as scanners and office exports often leave them.
void write_corpus(const fs::path& path, Corpus kind, int pages) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle tree = pdf.getRoot().getKey("/Pages");
    QPDFObjectHandle font =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    std::mt19937 rng(7);
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (int k = 0; k < pages; ++k) {
        std::string content;
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
        resources.getKey("/Font").replaceKey("/F1", font);
        int lines = kind == Corpus::TextHeavy ? 60 : kind == Corpus::ManyPages ? 3 : kind == Corpus::Small ? 10 : 1;
        content += "BT /F1 9 Tf 40 800 Td 11 TL\n";
        for (int l = 0; l < lines; ++l)
            content += fmt::format("(Dong {} trang {}: van ban mau {} de kiem tra nen) '\n", l, k, rng() % 100000);
        content += "ET\n";
        if (kind == Corpus::ImageHeavy) {
            const int w = 500, h = 500;
            std::string pixels(static_cast<std::size_t>(w) * h * 3, '\0');
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::size_t at = (static_cast<std::size_t>(y) * w + x) * 3;
                    pixels[at] = static_cast<char>((x + k * 13) & 0xff);
                    pixels[at + 1] = static_cast<char>((y * 2) & 0xff);
                    pixels[at + 2] = static_cast<char>((rng() % 16) + ((x ^ y) & 0xf0));
                }
            QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, pixels);
            image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
            image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(w));
            image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(h));
            image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
            image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
            resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
            resources.getKey("/XObject").replaceKey("/Im1", image);
            content += "q 500 0 0 500 50 150 cm /Im1 Do Q\n";
        }
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/Parent", tree);
        page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 595 842]"));
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
        kids.appendItem(pdf.makeIndirectObject(page));
    }
    tree.replaceKey("/Kids", kids);
    tree.replaceKey("/Count", QPDFObjectHandle::newInteger(pages));
    QPDFWriter writer(pdf, path.c_str());
    writer.setStaticID(true);
    // Text stays uncompressed; images are Flate-compressed at level 1.
    writer.setCompressStreams(kind == Corpus::ImageHeavy);
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.write();
}

int run_process(const std::vector<std::string>& argv) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

template <typename F> double best_seconds(int rounds, F f) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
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
    const Item items[] = {
        {"text-heavy", Corpus::TextHeavy, 400}, {"image-heavy", Corpus::ImageHeavy, 12}, {"many-pages", Corpus::ManyPages, 3000}};
    fmt::print("{:<12} {:>10} {:>10} {:>10} {:>8} {:>8}\n", "compress", "source", "ours", "qpdf", "size", "time");
    for (const Item& item : items) {
        fs::path source = dir / (item.name + ".pdf");
        write_corpus(source, item.kind, item.pages);
        fs::path ours = dir / (item.name + " (nén).pdf");
        fs::path theirs = dir / (item.name + "-qpdf.pdf");
        std::uintmax_t our_size = 0;
        double our_time = best_seconds(3, [&] {
            fs::remove(ours);
            auto result = orvi::job_compress_pdf(source);
            if (!result) {
                fmt::print("compress failed: {}\n", result.error());
                ok = false;
                return;
            }
            our_size = fs::file_size(result->output);
        });
        double their_time = best_seconds(3, [&] {
            run_process({"qpdf", "--recompress-flate", "--compression-level=9", "--object-streams=generate",
                         source.string(), theirs.string()});
        });
        std::uintmax_t their_size = fs::file_size(theirs);
        double size_ratio = static_cast<double>(our_size) / static_cast<double>(their_size);
        double time_ratio = our_time / their_time;
        fmt::print("{:<12} {:>10} {:>10} {:>10} {:>8.3f} {:>8.3f}\n", item.name, fs::file_size(source), our_size,
                   their_size, size_ratio, time_ratio);
        ok = ok && size_ratio <= 1.0 && time_ratio <= 1.2;
    }

    std::vector<fs::path> inputs;
    for (int i = 0; i < 50; ++i) {
        inputs.push_back(dir / fmt::format("part {:02}.pdf", i));
        write_corpus(inputs.back(), Corpus::Small, 4);
    }
    double our_merge = best_seconds(3, [&] {
        fs::remove(dir / "Gộp - part 00.pdf");
        auto result = orvi::job_merge_pdf(inputs);
        if (!result) {
            fmt::print("merge failed: {}\n", result.error());
            ok = false;
        }
    });
    std::vector<std::string> argv{"qpdf", "--empty", "--pages"};
    for (const auto& p : inputs)
        argv.push_back(p.string());
    argv.push_back("--");
    argv.push_back((dir / "merged-qpdf.pdf").string());
    double their_merge = best_seconds(3, [&] { run_process(argv); });
    double merge_ratio = our_merge / their_merge;
    fmt::print("merge of 50 files: ours {:.4f} s, qpdf {:.4f} s, time ratio {:.3f}\n", our_merge, their_merge,
               merge_ratio);
    ok = ok && merge_ratio <= 1.2;

    fs::remove_all(dir);
    fmt::print("{}\n", ok ? "targets met" : "targets missed");
    return ok ? 0 : 1;
}
