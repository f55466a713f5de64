// Document jobs on a disk that fills up while they write: each fails with the system's message
// and leaves nothing but what was there before.

#include "docs/office_jobs.h"
#include "docs/pdf_jobs.h"
#include "docs/word_document.h"

#include "docs/office_fixtures.h"
#include "support/scoped_env.h"

#include "docs/pdf_fixtures.h"
#include "docs/small_disk.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Fills the disk of `dir`, then frees `headroom` bytes of it again.
void fill_disk(const fs::path& dir, std::size_t headroom) {
    // This writes until the disk refuses, so it has to run inside the small-disk callback; on an
    // ordinary disk the loop would go on until that disk was full.
    std::ofstream filler(dir / "filler", std::ios::binary);
    std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
        ;
    // The file is closed before it is measured, so nothing still buffered can change its size
    // afterwards.
    filler.close();
    auto size = fs::file_size(dir / "filler");
    // Cutting the filler's tail gives the space back. With a headroom of 16384 the filler loses
    // its last 16 KiB; a filler no larger than the headroom becomes empty, as the unsigned
    // subtraction would otherwise wrap.
    fs::resize_file(dir / "filler", size > headroom ? size - headroom : 0);
}

// The walk is recursive, so a leftover inside an output folder shows up as well. An empty folder
// gives an empty string.
std::string listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.push_back(fs::relative(entry.path(), dir).string());
    // Directory order is unspecified, and the tests compare the whole text. Capitals sort before
    // small letters, which puts A.pdf ahead of filler.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& name : names)
        out += name + "\n";
    return out;
}

TEST(FullDisk, FailedWriteFailsTheJobAndRemovesThePartialOutput) {
    // The content does not compress, so even the compress job needs more than the 16384 bytes left
    // to it.
    const std::string source = testing::incompressible_pdf(128, 100);
    const struct {
        const char* name;
        std::function<JobOutcome(const fs::path&)> run;
        std::size_t headroom; // free bytes left when the job starts
    } cases[] = {
        // Room for part of the output: the write fails in the middle.
        {"merge", [](const fs::path& p) { return job_merge_pdf({p}); }, 16384},
        {"split", [](const fs::path& p) { return job_split_pages(p); }, 16384},
        {"compress", [](const fs::path& p) { return job_compress_pdf(p); }, 16384},
        // The Word file is small: no room at all.
        {"word", [](const fs::path& p) { return job_pdf_to_word(p); }, 0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string why;
        // The disk is filled, used and listed within the callback, and just a string comes out for
        // the comparison below.
        auto report = testing::run_on_small_disk(
            dir.path(), 512 * 1024,
            [&] {
                // The input goes in before the filler, while there is still room for it.
                testing::write_file(dir / "A.pdf", source);
                fill_disk(dir.path(), c.headroom);
                auto result = c.run(dir / "A.pdf");
                std::string outcome = result ? "done: " + result->message : "failed: " + result.error();
                return outcome + "\n" + listing(dir.path());
            },
            why);
        // The skip returns from the test, so the remaining cases are not tried either.
        if (!report)
            GTEST_SKIP() << "no mount namespace for a small disk here: " << why;
        // Exact equality checks two things at once: the error is the bare system text, and a
        // partial output would add a line to the listing.
        EXPECT_EQ(*report, fmt::format("failed: {}\nA.pdf\nfiller\n", std::strerror(ENOSPC))) << c.name;
    }
}

TEST(FullDisk, OfficeJobsFailWithTheSystemsMessageAndLeaveNothingBehind) {
    const fs::path& fixtures = testing::office_fixtures();
    if (fixtures.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const struct {
        const char* name;
        std::function<JobOutcome(const fs::path&)> run;
        std::vector<const char*> inputs;
    } cases[] = {
        {"to pdf", [](const fs::path& d) { return job_office_to_pdf(d / "A.docx"); }, {"A.docx"}},
        {"merge word", [](const fs::path& d) { return job_merge_word({d / "A.docx", d / "B.docx"}); },
         {"A.docx", "B.docx"}},
        {"merge excel", [](const fs::path& d) { return job_merge_excel({d / "X.xlsx", d / "Y.xlsx"}); },
         {"X.xlsx", "Y.xlsx"}},
    };
    for (const auto& c : cases) {
        // The office works in a temporary folder on another disk, which is left empty.
        TempDir dir, temp;
        testing::ScopedEnv env;
        // This is set before the job starts, so that its working folder lands in temp and not on
        // the full disk.
        env.set("TMPDIR", temp.path().string());
        std::string why;
        auto report = testing::run_on_small_disk(
            dir.path(), 512 * 1024,
            [&] {
                for (const char* name : c.inputs)
                    fs::copy_file(fixtures / name, dir / name);
                fill_disk(dir.path(), 0);
                auto result = c.run(dir.path());
                std::string outcome = result ? "done: " + result->message : "failed: " + result.error();
                // The marker line separates the two listings, so a leftover shows which disk it is
                // on.
                return outcome + "\n" + listing(dir.path()) + "temp:\n" + listing(temp.path());
            },
            why);
        if (!report)
            GTEST_SKIP() << "no mount namespace for a small disk here: " << why;
        // Each case names its inputs in sorted order, because they are joined here as they stand
        // and compared with a sorted listing.
        std::string inputs;
        for (const char* name : c.inputs)
            inputs += std::string(name) + "\n";
        EXPECT_EQ(*report, fmt::format("failed: {}\n{}filler\ntemp:\n", std::strerror(ENOSPC), inputs)) << c.name;
    }
}

} // namespace
} // namespace orvi
