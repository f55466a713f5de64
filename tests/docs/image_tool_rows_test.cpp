/*
 * Runs a mixed set of files through the planner for six tool numbers, then executes the planned
 * job. It ties together label, choice of inputs and output path; the pixels themselves are not
 * examined.
 */
#include "docs/doc_tool.h"

#include "docs/image_fixtures.h"
#include "docs/pdf_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

namespace fs = std::filesystem;

TEST(ImageToolRows, EachImageToolRunsItsJobOnTheStagedFiles) {
    testing::TempDir dir;
    testing::write_image(dir / "a.png", 6, 4, 3, [](int, int, std::uint8_t* p) { p[0] = p[1] = p[2] = 50; });
    testing::write_sideways_heic(dir / "b.heic", 6, 0);
    testing::FixtureOptions options;
    options.pages = 2;
    testing::write_fixture_pdf(dir / "c.pdf", options);
    // Every case receives all three files, so the planner has to pick the suitable ones: "1 ảnh"
    // in the labels counts a.png alone, without the HEIC.
    std::vector<fs::path> inputs{dir / "a.png", dir / "b.heic", dir / "c.pdf"};

    struct Case {
        DocTool tool;
        const char* label;
        const char* output;
    } cases[] = {
        {1, "1 ảnh → PDF", "a.pdf"},     {5, "c.pdf → ảnh", "c (ảnh)"}, {6, "Nén 1 ảnh", "a (nén).jpg"},
        {7, "1 ảnh → PNG", "a (1).png"}, {8, "1 ảnh → JPG", "a.jpg"},   {12, "1 ảnh HEIC → JPG", "b.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.tool));
        auto jobs = plan_doc_jobs(c.tool, inputs);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].label, c.label);
        // Outputs pile up in one directory across the cases. Tool 7 gets "a (1).png" because the
        // input already holds a.png.
        auto outcome = jobs[0].job();
        ASSERT_TRUE(outcome) << outcome.error();
        EXPECT_EQ(outcome->output, dir / c.output);
    }
}

} // namespace
} // namespace orvi
