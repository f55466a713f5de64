/*
 * Checks how a list of input files decides what the document panel offers and does: the buttons
 * shown, the short list of names, and the jobs a tool makes. The paths are used for their names
 * and extensions, and the one job that is run has no input.
 */
#include "docs/doc_tool.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> texts(const std::vector<ToolButton>& buttons) {
    std::vector<std::string> out;
    for (const auto& b : buttons)
        out.emplace_back(b.text);
    return out;
}

TEST(DocsToolButtonList, ButtonsFollowTheInputKinds) {
    using Names = std::vector<std::string>;
    const Names pdf_tools{"Tách trang", "PDF sang ảnh", "PDF sang Word", "Nén PDF", "Kiểm tra chữ ký số"};
    // Takes head by value, so the shared pdf_tools list can be appended to a fresh copy for each
    // case.
    auto with = [](Names head, const Names& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case {
        std::vector<fs::path> inputs;
        Names buttons;
    };
    const Case cases[] = {
        {{}, {}},
        {{"/d/a.pdf"}, with({"Xem, tìm chữ", "Tô vẽ, gõ chữ", "Sắp xếp trang"}, pdf_tools)},
        {{"/d/a.pdf", "/d/B.PDF"}, with({"Gộp PDF"}, pdf_tools)},
        {{"/d/a.docx", "/d/b.doc", "/d/c.xlsx"}, {"Sang PDF", "Gộp Word"}},
        {{"/d/slides.pptx"}, {"Sang PDF"}},
        {{"/d/a.xlsx", "/d/b.csv"}, {"Sang PDF", "Gộp Excel"}},
        {{"/d/photo.heic", "/d/a.pdf"},
         with({"HEIC sang JPG", "Xem, tìm chữ", "Tô vẽ, gõ chữ", "Sắp xếp trang"}, pdf_tools)},
        {{"/d/a.png", "/d/b.jpg"}, {"Ảnh sang PDF", "Nén ảnh", "Sang PNG", "Sang JPG"}},
    };
    for (const Case& c : cases) {
        // Names the case by its first file, since the loop would otherwise not tell which one
        // failed.
        SCOPED_TRACE(c.inputs.empty() ? std::string("none") : c.inputs.front().string());
        EXPECT_EQ(texts(docs_tool_button_list(c.inputs)), c.buttons);
    }
    // Each button carries the tool whose text it shows.
    for (const ToolButton& b : docs_tool_button_list(std::vector<fs::path>{"/d/a.pdf", "/d/b.pdf"}))
        EXPECT_EQ(b.text, tool_button_text(b.tool));
}

TEST(DocsInputNames, FourNamesThenTheCountOfTheOthers) {
    std::vector<fs::path> six{"/d/a.pdf", "/d/b.pdf", "/d/c.docx", "/d/d.png", "/d/e.png", "/d/f.png"};
    EXPECT_EQ(docs_input_names(six), "a.pdf, b.pdf, c.docx, d.png +2");
    EXPECT_EQ(docs_input_names(std::span(six).first(4)), "a.pdf, b.pdf, c.docx, d.png");
    EXPECT_EQ(docs_input_names(std::span(six).first(1)), "a.pdf");
}

// A per-file tool makes one job for each file it accepts, in input order, so splitting passes over
// photo.png and gives three. A batch tool makes a single job whose label counts the accepted
// files.
TEST(PlanDocJobs, PerFileAndBatchLabels) {
    std::vector<fs::path> inputs{"/d/Một.pdf", "/d/photo.png", "/d/Hai.pdf", "/d/Ba.PDF"};
    auto split = plan_doc_jobs(3, inputs);
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(split[0].label, "Tách Một.pdf");
    EXPECT_EQ(split[1].label, "Tách Hai.pdf");
    EXPECT_EQ(split[2].label, "Tách Ba.PDF");

    auto merge = plan_doc_jobs(2, inputs);
    ASSERT_EQ(merge.size(), 1u);
    EXPECT_EQ(merge[0].label, "Gộp 3 PDF");
    EXPECT_EQ(plan_doc_jobs(11, inputs)[0].label, "Một.pdf → Word");
    EXPECT_EQ(plan_doc_jobs(1, inputs)[0].label, "1 ảnh → PDF");
    EXPECT_EQ(plan_doc_jobs(13, inputs)[0].label, "Chữ ký số · Một.pdf");

    // Nothing accepted: a per-file tool makes no job, a batch tool still makes its one job.
    std::vector<fs::path> words{"/d/a.docx"};
    EXPECT_TRUE(plan_doc_jobs(4, words).empty());
    auto empty_merge = plan_doc_jobs(2, words);
    ASSERT_EQ(empty_merge.size(), 1u);
    EXPECT_EQ(empty_merge[0].label, "Gộp 0 PDF");
    // The empty batch reports its error only when run; planning it succeeds.
    EXPECT_EQ(empty_merge[0].job().error(), "không có file");

    EXPECT_TRUE(plan_doc_jobs(14, inputs).empty()) << "viewer tools make no job";
}

TEST(PlanDocJobs, EveryToolOfThisBuildReachesItsJob) {
    std::vector<fs::path> inputs{"/d/a.docx", "/d/b.xlsx", "/d/c.png", "/d/d.pdf", "/d/e.heic"};
    // The five inputs are chosen so that each tool from 0 to 13 finds a file it accepts.
    for (DocTool tool = 0; tool < 14; ++tool) {
        auto jobs = plan_doc_jobs(tool, inputs);
        // target() gives null unless the std::function holds exactly this plain function pointer
        // type.
        ASSERT_FALSE(jobs.empty()) << int(tool);
        // Every real job is a closure over its inputs.
        EXPECT_EQ(jobs.front().job.target<JobOutcome (*)()>(), nullptr) << int(tool);
    }
}

TEST(FirstPdfInput, MatchesTheExtensionInAnyCase) {
    std::vector<fs::path> inputs{"/d/a.docx", "/d/pdf", "/d/B.PdF", "/d/c.pdf"};
    ASSERT_NE(first_pdf_input(inputs), nullptr);
    EXPECT_EQ(*first_pdf_input(inputs), "/d/B.PdF");
    // The first two are a Word file and a file merely named "pdf", without an extension, so
    // nothing matches.
    EXPECT_EQ(first_pdf_input(std::span(inputs).first(2)), nullptr);
}

} // namespace
} // namespace orvi
