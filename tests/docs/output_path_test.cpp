/*
 * Checks how output names are chosen, claimed on disk and given up again. unique_output_path only
 * looks for a free name, create_unique_output also creates the file or folder, and PendingOutput
 * then deletes it at the end of its scope unless keep() was called. The tests share no files, as
 * each one that needs the disk makes its own temporary folder.
 */
#include "docs/output_path.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

TEST(OutputPath, UniqueNameSkipsExistingFilesAndFolders) {
    TempDir dir;
    EXPECT_EQ(unique_output_path(dir.path(), "Báo cáo", "pdf").value(), dir / "Báo cáo.pdf");
    write_file(dir / "Báo cáo.pdf", "x");
    EXPECT_EQ(unique_output_path(dir.path(), "Báo cáo", "pdf").value(), dir / "Báo cáo (1).pdf");
    write_file(dir / "Báo cáo (1).pdf", "x");
    EXPECT_EQ(unique_output_path(dir.path(), "Báo cáo", "pdf").value(), dir / "Báo cáo (2).pdf");
    // An empty extension names folders: no dot at all.
    fs::create_directory(dir / "Báo cáo");
    EXPECT_EQ(unique_output_path(dir.path(), "Báo cáo", "").value(), dir / "Báo cáo (1)");
    // Nothing is created by looking.
    EXPECT_FALSE(fs::exists(dir / "Báo cáo (2).pdf"));
}

TEST(OutputPath, CreateUniqueNeverOverwritesAndNeverShares) {
    TempDir dir;
    write_file(dir / "a.pdf", "original");
    auto first = create_unique_output(dir.path(), "a", "pdf");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, dir / "a (1).pdf");
    EXPECT_EQ(testing::read_file(dir / "a.pdf"), "original");

    // Sixteen jobs asking at once each get their own new file.
    std::vector<std::thread> jobs;
    // Sized before any thread starts, so each thread assigns its own element and no lock is
    // needed.
    std::vector<fs::path> got(16);
    for (int i = 0; i < 16; ++i)
        jobs.emplace_back([&, i] { got[i] = create_unique_output(dir.path(), "a", "pdf").value(); });
    for (auto& j : jobs)
        j.join();
    std::set<fs::path> unique(got.begin(), got.end());
    EXPECT_EQ(unique.size(), 16u);
    // “a.pdf” and “a (1).pdf” are taken, so sixteen jobs fill the numbers 2 to 17 without a gap.
    EXPECT_EQ(unique.count(dir / "a (17).pdf"), 1u);

    auto folder = create_unique_output(dir.path(), "a (1)", "");
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(fs::is_directory(*folder));
}

TEST(OutputPath, CreateUniqueReportsASystemFailure) {
    TempDir dir;
    // The parent folder is missing, so no higher number could succeed: the call has to return an
    // error instead of searching on.
    auto result = create_unique_output(dir / "missing", "a", "pdf");
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().empty());
}

TEST(OutputPath, PendingOutputIsRemovedUnlessKept) {
    TempDir dir;
    {
        PendingOutput out(create_unique_output(dir.path(), "x", "pdf").value());
        write_file(out.path(), "partial");
    }
    EXPECT_FALSE(fs::exists(dir / "x.pdf"));
    {
        PendingOutput out(create_unique_output(dir.path(), "x", "pdf").value());
        // Nothing was written in this block, so the file found below is the one
        // create_unique_output made.
        out.keep();
    }
    EXPECT_TRUE(fs::exists(dir / "x.pdf"));
}

TEST(OutputPath, StemParentAndSize) {
    TempDir dir;
    write_file(dir / "b.bin", std::string(1234, 'z'));
    EXPECT_EQ(file_size_of(dir / "b.bin"), 1234u);
    EXPECT_EQ(file_size_of(dir / "missing"), 0u);
    // Only the last extension is cut. A path that ends in a slash, or an empty one, has no file
    // name and gives “file”.
    EXPECT_EQ(file_stem_or_default("/x/Báo cáo.final.pdf"), "Báo cáo.final");
    EXPECT_EQ(file_stem_or_default("/x/notes"), "notes");
    EXPECT_EQ(file_stem_or_default("/x/"), "file");
    EXPECT_EQ(file_stem_or_default(""), "file");
    EXPECT_EQ(parent_dir_or_dot("/x/y.pdf"), fs::path("/x"));
    EXPECT_EQ(parent_dir_or_dot("y.pdf"), fs::path("."));
}

} // namespace
} // namespace orvi
