/*
 * Checks how paths chosen for sending become a flat list of files with relative names and sizes.
 * Real folders and links are built in a temporary directory, collect_send_files() appends to one
 * vector, and rels() turns that into sorted "name:size" text for comparison.
 */
#include "net/lan_send.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvi {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> rels(const std::vector<SendItem> &items) {
    std::vector<std::string> out;
    for (const auto &item : items)
        out.push_back(item.rel + ":" + std::to_string(item.size));
    // Directory iteration has no fixed order, so the result is sorted before it is compared.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CollectSendFiles, FolderGivesEveryFileBelowItRelativeToTheBase) {
    testing::TempDir temp;
    fs::create_directories(temp / "Work" / "Ảnh" / "cũ");
    fs::create_directories(temp / "Work" / "Ảnh" / "trống");
    testing::write_file(temp / "Work" / "Ảnh" / "a.jpg", "aaaa");
    testing::write_file(temp / "Work" / "Ảnh" / "cũ" / "b.jpg", "");
    testing::write_file(temp / "Work" / "report.pdf", "pdf");
    std::vector<SendItem> items;
    collect_send_files(temp / "Work" / "Ảnh", temp / "Work", items);
    collect_send_files(temp / "Work" / "report.pdf", temp / "Work", items);
    collect_send_files(temp / "Work" / "gone.txt", temp / "Work", items);
    // The empty folder and the missing gone.txt add nothing, while the zero-byte file is kept. "Ả"
    // starts with a byte above ASCII, so it sorts after "report.pdf".
    EXPECT_EQ(rels(items), (std::vector<std::string>{"report.pdf:3", "Ảnh/a.jpg:4", "Ảnh/cũ/b.jpg:0"}));
}

TEST(CollectSendFiles, LinksAreFollowedButNeverInACircle) {
    testing::TempDir temp;
    fs::create_directories(temp / "A" / "B");
    testing::write_file(temp / "A" / "B" / "x.txt", "x");
    testing::write_file(temp / "elsewhere.txt", "e");
    fs::create_directory_symlink(temp / "A", temp / "A" / "B" / "back");
    fs::create_symlink(temp / "elsewhere.txt", temp / "A" / "link.txt");
    std::vector<SendItem> items;
    collect_send_files(temp / "A", temp.path(), items);
    // "back" leads up to A again, yet x.txt is listed once. The file link keeps its own name.
    EXPECT_EQ(rels(items), (std::vector<std::string>{"A/B/x.txt:1", "A/link.txt:1"}));
}

} // namespace
} // namespace orvi
