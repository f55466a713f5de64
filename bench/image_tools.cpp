// "Nén ảnh" on a 12-megapixel photo and "PDF sang ảnh" on a 20-page document, each measured
// against the command-line tool that does the same work, in the same run and the same way: both
// sides run as a process of their own (ours is a forked child that starts the image library like
// the tool does). Prints time ratios (ours / theirs); the target is ≤ 1.2 for each.

#include "bench_support.h"
#include "docs/image_convert.h"
#include "docs/pdf_to_png.h"
#include "pdf_corpus.h"

#include <fmt/format.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <vips/vips8>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using orvi::bench::best_seconds;
using orvi::bench::run_process;

namespace {

// A photo-like 4000 × 3000 JPEG: smooth light falloff, a few soft shapes and sensor noise, saved at
// quality 92 with 4:2:0 subsampling as cameras do. Written by a child so that the parent never
// starts libvips' threads before it forks.
void write_photo(const fs::path& path) {
    pid_t pid = fork();
    if (pid == 0) {
        if (VIPS_INIT("bench"))
            _exit(1);
        const int w = 4000, h = 3000;
        std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 3);
        std::mt19937 rng(11);
        std::normal_distribution<float> noise(0.0f, 6.0f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float dx = (x - 1800.0f) / 2000.0f, dy = (y - 1300.0f) / 1500.0f;
                float light = 220.0f - 120.0f * (dx * dx + dy * dy);
                float shape = 40.0f * std::sin(x / 210.0f) * std::cos(y / 170.0f);
                unsigned char* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 3];
                p[0] = static_cast<unsigned char>(std::clamp(light + shape + noise(rng), 0.0f, 255.0f));
                p[1] =
                    static_cast<unsigned char>(std::clamp(light * 0.8f - shape + noise(rng), 0.0f, 255.0f));
                p[2] = static_cast<unsigned char>(
                    std::clamp(light * 0.6f + 0.5f * shape + noise(rng), 0.0f, 255.0f));
            }
        vips::VImage image =
            vips::VImage::new_from_memory(pixels.data(), pixels.size(), w, h, 3, VIPS_FORMAT_UCHAR);
        image.jpegsave(path.c_str(), vips::VImage::option()->set("Q", 92));
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

// 20 pages as office exports look: mostly text, every fourth page with a photo.
void write_document(const fs::path& path, const fs::path& photo) {
    orvi::bench::GeneratedPdf doc;
    std::string jpeg;
    {
        std::FILE* f = std::fopen(photo.c_str(), "rb");
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            jpeg.append(buffer, n);
        std::fclose(f);
    }
    QPDFObjectHandle image = orvi::bench::rgb_image(doc.pdf, jpeg, 4000, 3000, "/DCTDecode");
    std::mt19937 rng(5);
    for (int k = 0; k < 20; ++k) {
        std::string content = "BT /F1 10 Tf 56 790 Td 13 TL\n";
        for (int l = 0; l < 55; ++l)
            content +=
                fmt::format("(Dong {} trang {}: noi dung van ban mau {} de kiem tra ket xuat trang) '\n", l,
                            k, rng() % 100000);
        content += "ET\n";
        QPDFObjectHandle resources = doc.font_resources();
        if (k % 4 == 3) {
            resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
            resources.getKey("/XObject").replaceKey("/Im1", image);
            content += "q 480 0 0 360 58 300 cm /Im1 Do Q\n";
        }
        doc.add_page(resources, content);
    }
    doc.finish();
    QPDFWriter writer(doc.pdf, path.c_str());
    writer.setStaticID(true);
    writer.setCompressStreams(true);
    writer.write();
}

} // namespace

int main() {
    fs::path dir = fs::temp_directory_path() / fmt::format("orvi-bench-images-{}", getpid());
    fs::create_directories(dir);
    fs::path photo = dir / "photo.jpg";
    fs::path document = dir / "report.pdf";
    write_photo(photo);
    write_document(document, photo);
    bool ok = true;
    const int rounds = 5;

    // "Nén ảnh": decode, Lanczos3 to 2560 × 1920, 4:4:4 JPEG at quality 75.
    int status = 0;
    double ours = best_seconds(rounds, [&] {
        status |= orvi::bench::run_in_child([&] {
            bool done = orvi::convert_images({photo}, orvi::tool_compress_images).has_value();
            fs::remove(dir / "photo (nén).jpg");
            return done;
        });
    });
    std::string out = (dir / "peer.jpg").string();
    double thumbnail = best_seconds(rounds, [&] {
        status |= run_process(
            {"vips", "thumbnail", photo.string(), out + "[Q=75,strip,subsample-mode=off]", "2560"});
    });
    double jpegsave = best_seconds(rounds, [&] {
        status |= run_process({"vips", "jpegsave", photo.string(), out, "--Q", "75", "--strip"});
    });
    double ratio = ours / thumbnail;
    fmt::print(
        "Nén ảnh, 12 MP photo: ours {:.3f} s, vips thumbnail {:.3f} s, vips jpegsave (no resize) {:.3f} s\n",
        ours, thumbnail, jpegsave);
    fmt::print("  time ratio vs vips thumbnail {:.3f} (target <= 1.2)\n", ratio);
    ok = ok && status == 0 && ratio <= 1.2;

    // "PDF sang ảnh": every page at 150 pixels per inch to PNG.
    status = 0;
    double ours_pdf = best_seconds(3, [&] {
        status |= orvi::bench::run_in_child([&] {
            auto outcome = orvi::job_pdf_to_png(document);
            if (outcome && !std::getenv("ORVI_BENCH_KEEP"))
                fs::remove_all(outcome->output);
            return outcome.has_value();
        });
    });
    fs::path peer_dir = dir / "pdftoppm";
    double pdftoppm = best_seconds(3, [&] {
        fs::remove_all(peer_dir);
        fs::create_directories(peer_dir);
        status |=
            run_process({"pdftoppm", "-r", "150", "-png", document.string(), (peer_dir / "page").string()});
    });
    double pdf_ratio = ours_pdf / pdftoppm;
    fmt::print("PDF sang ảnh, 20 pages: ours {:.3f} s, pdftoppm -r 150 -png {:.3f} s\n", ours_pdf, pdftoppm);
    fmt::print("  time ratio vs pdftoppm {:.3f} (target <= 1.2)\n", pdf_ratio);
    ok = ok && status == 0 && pdf_ratio <= 1.2;

    if (!std::getenv("ORVI_BENCH_KEEP"))
        fs::remove_all(dir);
    fmt::print("{}\n", ok ? "image tools: targets met" : "image tools: a target was missed");
    return ok ? 0 : 1;
}
