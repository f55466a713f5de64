/*
 * Checks the text side of a job row without drawing anything: the mark and colour for each state,
 * how messages and titles are split or shortened, and when the HEIF store button is offered.
 */
#include "docs_ui/job_row_text.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

TEST(JobRowText, MarksAndColoursByState) {
    EXPECT_EQ(job_mark(DocJobState::Running).text, "●");
    EXPECT_EQ(job_mark(DocJobState::Running).color, (Rgba{45, 160, 255, 255}));
    EXPECT_EQ(job_mark(DocJobState::Done).text, "✓");
    EXPECT_EQ(job_mark(DocJobState::Done).color, (Rgba{60, 210, 130, 255}));
    EXPECT_EQ(job_mark(DocJobState::Failed).text, "✕");
    EXPECT_EQ(job_mark(DocJobState::Failed).color, (Rgba{230, 80, 90, 255}));
}

TEST(JobRowText, MultiLineMessagesAreSplitOneLineMessagesShortened) {
    EXPECT_EQ(job_message_lines("một\nhai"), (std::vector<std::string>{"một", "hai"}));
    // Empty pieces are kept, so a trailing newline adds an empty last line.
    EXPECT_EQ(job_message_lines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b", ""}));
    std::string long_line(40, 'x');
    long_line += std::string(40, 'y');
    std::vector<std::string> split = job_message_lines(long_line + "\nz");
    EXPECT_EQ(split.front(), long_line) << "pieces of a multi-line text are not shortened";

    std::vector<std::string> one = job_message_lines(long_line);
    ASSERT_EQ(one.size(), 1u);
    // The 80 characters are cut to 70 and the ellipsis is added after them.
    EXPECT_EQ(one[0], long_line.substr(0, 70) + "…");
    // A one-line message is also trimmed, and its runs of spaces shrink to one.
    EXPECT_EQ(job_message_lines("  Đang   xử lý…  ")[0], "Đang xử lý…");

    DocJob job{.job_label = std::string(50, 'L'), .job_text = {}, .output_path = {}, .job_id = 1,
               .job_state = DocJobState::Done};
    // Titles have a shorter limit: of 50 letters, 46 stay before the ellipsis.
    EXPECT_EQ(job_title(job), std::string(46, 'L') + "…");
}

TEST(JobRowText, StoreButtonOnlyForFailedHeifRowsWhereTheStoreExists) {
    DocJob failed{.job_label = "x", .job_text = "Thiếu HEIF", .output_path = {}, .job_id = 1,
                  .job_state = DocJobState::Failed};
    DocJob done = failed;
    done.job_state = DocJobState::Done;
    DocJob other = failed;
    other.job_text = "khác";
    // The button needs a failed state, the HEIF message and an existing store; each refusal below
    // breaks just one of these.
    EXPECT_TRUE(job_offers_heif_store(failed, true));
    EXPECT_FALSE(job_offers_heif_store(failed, false));
    EXPECT_FALSE(job_offers_heif_store(done, true));
    EXPECT_FALSE(job_offers_heif_store(other, true));
}

} // namespace
} // namespace orvi
