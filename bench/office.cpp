// Ten .docx files to PDF as the tools panel runs them (one job per file, each on its own thread
// with an office of its own) against ten sequential `soffice --headless --convert-to pdf` runs on
// one warm profile, measured in the same run on the same corpus. Prints both times and the ratio
// (side by side / sequential); the target is below 0.5.

#include "bench_support.h"
#include "docs/office_jobs.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using orvi::bench::Clock;
using orvi::bench::seconds_since;

namespace {

constexpr int file_count = 10;

// Silences both outputs so that soffice's messages do not mix with the report. The result is the
// child's exit status, 127 when soffice could not be started.
int run(const std::vector<std::string>& argv) {
    return orvi::bench::run_process(argv, orvi::bench::ChildOutput::AllNull);
}

// A report of a few pages: headings, paragraphs of Vietnamese text and a table.
std::string flat_report() {
    // Flat OpenDocument keeps the whole document in one XML file, so a plain string is enough for
    // soffice to load and no zip archive has to be built.
    std::string xml =
        R"(<?xml version="1.0" encoding="UTF-8"?><office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>)";
    for (int section = 1; section <= 6; ++section) {
        xml += fmt::format("<text:h text:outline-level=\"1\">Phần {}: Báo cáo tiến độ</text:h>", section);
        for (int p = 0; p < 8; ++p)
            xml +=
                "<text:p>Trong quý này, nhóm đã hoàn thành việc chuyển đổi tài liệu, kiểm tra chất lượng và "
                "gửi báo cáo cho các phòng ban liên quan. Các số liệu dưới đây được tổng hợp từ nhiều "
                "nguồn khác nhau và đã được đối chiếu cẩn thận.</text:p>";
        xml += "<table:table table:name=\"T" + std::to_string(section) +
               "\"><table:table-column table:number-columns-repeated=\"3\"/>";
        // The figures depend on row and section: row 3 of section 2 reads "Mục 3", 3002 and 30 %.
        for (int r = 0; r < 6; ++r)
            xml += fmt::format("<table:table-row><table:table-cell><text:p>Mục {}</text:p></table:table-cell>"
                               "<table:table-cell><text:p>{}</text:p></table:table-cell><table:table-cell>"
                               "<text:p>{} %</text:p></table:table-cell></table:table-row>",
                               r, 1000 * r + section, 10 * r);
        xml += "</table:table>";
    }
    return xml + "</office:text></office:body></office:document>\n";
}

} // namespace

int main() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array; afterwards it
    // holds the real path.
    char pattern[] = "/tmp/orvi-bench-office-XXXXXX";
    if (!mkdtemp(pattern)) {
        fmt::print(stderr, "mkdtemp failed\n");
        return 1;
    }
    fs::path root = pattern;
    fs::path profile = root / "profile";
    // A profile inside the temporary folder keeps the runs away from the user's settings and from
    // an office that is already open on them.
    std::string profile_arg = "-env:UserInstallation=file://" + profile.string();
    { std::ofstream(root / "report.fodt") << flat_report(); }
    // The file is checked as well as the exit status, because both sets of inputs are copied from
    // it.
    if (run({"soffice", profile_arg, "--headless", "--convert-to", "docx", "--outdir", root.string(),
             (root / "report.fodt").string()}) != 0 ||
        !fs::exists(root / "report.docx")) {
        fmt::print(stderr, "soffice could not make the corpus; is LibreOffice installed?\n");
        return 1;
    }
    fs::create_directories(root / "jobs");
    fs::create_directories(root / "sequential");
    std::vector<fs::path> inputs;
    for (int i = 0; i < file_count; ++i) {
        fs::path name = fmt::format("báo cáo {}.docx", i);
        // Each side converts its own copies, so the PDFs of the sequential runs land in a folder
        // of their own and can be counted there.
        fs::copy_file(root / "report.docx", root / "jobs" / name);
        fs::copy_file(root / "report.docx", root / "sequential" / name);
        inputs.push_back(root / "jobs" / name);
    }

    // The peer: one conversion after another on a profile the corpus run has already warmed.
    auto start = Clock::now();
    // Exit statuses are not looked at here; a failed run shows up later as a missing PDF.
    for (int i = 0; i < file_count; ++i) {
        fs::path source = root / "sequential" / fmt::format("báo cáo {}.docx", i);
        run({"soffice", profile_arg, "--headless", "--convert-to", "pdf", "--outdir",
             (root / "sequential").string(), source.string()});
    }
    double sequential = seconds_since(start);

    start = Clock::now();
    std::vector<std::thread> jobs;
    // Sized before the threads start, so each one writes only its own slot and no lock is needed.
    std::vector<std::string> errors(file_count);
    for (int i = 0; i < file_count; ++i)
        jobs.emplace_back([&, i] {
            auto outcome = orvi::job_office_to_pdf(inputs[static_cast<std::size_t>(i)]);
            if (!outcome)
                errors[static_cast<std::size_t>(i)] = outcome.error();
        });
    for (auto& j : jobs)
        j.join();
    // The clock stops after the last join, so the slowest job sets the time.
    double side_by_side = seconds_since(start);

    int converted = 0, failed = 0;
    for (int i = 0; i < file_count; ++i) {
        // Adds 1 for a PDF that exists and 0 otherwise.
        converted += fs::exists(root / "sequential" / fmt::format("báo cáo {}.pdf", i));
        // An empty string means that the job reported no error.
        if (!errors[static_cast<std::size_t>(i)].empty()) {
            ++failed;
            fmt::print(stderr, "job {} failed: {}\n", i, errors[static_cast<std::size_t>(i)]);
        }
    }
    fmt::print("office to PDF, {} .docx files ({} KB each)\n", file_count,
               fs::file_size(root / "report.docx") / 1024);
    fmt::print("  sequential soffice --convert-to pdf: {:.2f} s ({} of {} converted)\n", sequential,
               converted, file_count);
    fmt::print("  side by side, one job each:          {:.2f} s ({} failed)\n", side_by_side, failed);
    // 20 s in sequence against 8 s side by side gives 0.40, which meets the target.
    fmt::print("  ratio side by side / sequential:     {:.2f} (target < 0.5)\n", side_by_side / sequential);
    std::error_code ec;
    // With the error code, a failed removal neither throws nor affects the result.
    fs::remove_all(root, ec);
    // Success means that both sides converted their files; the ratio is only printed.
    return failed == 0 && converted == file_count ? 0 : 1;
}
