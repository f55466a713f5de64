// "HEIC sang JPG" where the system has no HEIF decoder (Wine has none): the job fails with the
// text that names the HEIF extension, writes nothing, and its row offers the Store page.

#include "base/fs_path.h"
#include "docs/doc_tool.h"
#include "docs/heic_to_jpg.h"
#include "docs/job_runner.h"
#include "docs_ui/job_row_text.h"
#include "sys/app_store.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orvi {
namespace {

TEST(HeicWithoutDecoder, FailsWithTheExtensionTextAndTheRowOffersTheStore) {
    testing::TempDir dir;
    std::filesystem::path folder = dir.path() / path_from_utf8("Ảnh iPhone");
    std::filesystem::create_directories(folder);
    std::filesystem::path photo = folder / path_from_utf8("IMG_0001 ệ.heic");
    // The start of a HEIC file: its ftyp box, then a little of what follows.
    std::ofstream(photo, std::ios::binary) << std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24)
                                           << std::string(200, '\0');

    std::vector<PlannedJob> planned = plan_doc_jobs(12, std::vector<std::filesystem::path>{photo});
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].label, "1 ảnh HEIC → JPG");
    DocJobList rows;
    insert_job_row(rows, planned[0].label, 1);
    store_job_outcome(rows, 1, planned[0].job());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].job_state, DocJobState::Failed);
    EXPECT_EQ(rows[0].job_text, heif_missing_text);
    EXPECT_TRUE(job_offers_heif_store(rows[0], sys::heif_store_page_available()));
    EXPECT_EQ(heif_store_uri, "ms-windows-store://pdp/?ProductId=9PMMSR1CGPWG");
    EXPECT_FALSE(std::filesystem::exists(folder / path_from_utf8("IMG_0001 ệ.jpg")));
}

} // namespace
} // namespace orvi
