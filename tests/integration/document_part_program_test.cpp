// The program's document part: a program linked as the island is (its calls into the document
// tools replaced by those that load orvi-documents.so) maps none of the document libraries until
// a job needs them, and then runs the job in the part.

#include "docs/tool_job.h"
#include "pdfengine/raw_pdf.h"
#include "support/temp_dir.h"
#include "support/test_time.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace orvi::testing {
namespace {

namespace fs = std::filesystem;

std::string mapped_files() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream all;
    all << maps.rdbuf();
    return all.str();
}

TEST(DocumentPart, TheDocumentLibrariesAreMappedOnlyOnceAJobRunsAndTheJobRunsInThePart) {
    for (const char* library : {"orvi-documents.so", "libqpdf", "libpoppler", "libvips"})
        ASSERT_EQ(mapped_files().find(library), std::string::npos) << library << " is mapped before any job";

    TempDir dir;
    write_file(dir / "báo cáo.pdf",
               raw_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                        "<< /Length 23 >>\nstream\n0 0 1 rg 9 9 50 50 re f\nendstream"}));
    constexpr DocTool pdf_to_images = 5;
    JobOutcome outcome = run_tool_job(pdf_to_images, {dir / "báo cáo.pdf"});
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    ASSERT_TRUE(fs::is_directory(outcome->output)) << outcome->output;
    EXPECT_FALSE(fs::is_empty(outcome->output)) << "no page image in " << outcome->output;

    std::string after = mapped_files();
    for (const char* library : {"orvi-documents.so", "libpoppler", "libvips"})
        EXPECT_NE(after.find(library), std::string::npos) << library << " is not mapped after the job";
}

// What the tools tab does once it holds files: the part is loaded ahead of the first job or viewer
// page, on a thread, with no job asked for.
TEST(DocumentPart, PreparingTheToolsLoadsThePartOnAThreadOfItsOwn) {
    prepare_tool_jobs();
    prepare_tool_jobs();
    auto deadline = std::chrono::steady_clock::now() + scaled(std::chrono::seconds(30));
    while (mapped_files().find("orvi-documents.so") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string after = mapped_files();
    for (const char* library : {"orvi-documents.so", "libpoppler", "libvips"})
        EXPECT_NE(after.find(library), std::string::npos) << library << " is not mapped after the preparation";
}

} // namespace
} // namespace orvi::testing
