// Files dropped on the island under Vietnamese names: the frame hands their names over as UTF-8
// text, and every tab must reach the same files by them (under Wine too, where a path made from
// narrow text byte by byte names a different file).

#include "island_frame_fixture.h"

#include "base/fs_path.h"
#include "net/lan_send.h"
#include "support/temp_dir.h"

#include <fstream>

namespace orvi::testing {

namespace {

class DroppedVietnameseNames : public IslandFrame {
protected:
    TempDir dir;
    // Makes the file (and its folders) and returns its name as the frame reports it.
    std::string file(std::string_view relative) {
        std::filesystem::path path = dir.path() / path_from_utf8(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "nội dung";
        return path_to_utf8(path);
    }
};

TEST_F(DroppedVietnameseNames, ReachTheirFilesFromTheSendTab) {
    app.expanded = true;
    app.tab = tab_send;
    std::string file_in_folder = file("Thư mục Việt/Ảnh đẹp.jpg");
    std::string folder = path_to_utf8(path_from_utf8(file_in_folder).parent_path());
    std::string single = file("Tài liệu ệ.pdf");
    frame(1.0, {.dropped = {folder, single}});
    ASSERT_EQ(app.send_files.size(), 2u);
    EXPECT_EQ(path_to_utf8(app.send_files[0].filename()), "Thư mục Việt");
    EXPECT_TRUE(std::filesystem::is_directory(app.send_files[0]));
    EXPECT_TRUE(std::filesystem::is_regular_file(app.send_files[1]));

    // What a click on a peer sends: every file below the dropped items, under its own name.
    std::vector<SendItem> items;
    for (const auto& path : app.send_files)
        collect_send_files(path, path.parent_path(), items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].rel, "Thư mục Việt/Ảnh đẹp.jpg");
    EXPECT_EQ(items[1].rel, "Tài liệu ệ.pdf");
    EXPECT_EQ(items[0].size, std::string("nội dung").size());
}

TEST_F(DroppedVietnameseNames, JoinTheDocumentToolsInputs) {
    app.expanded = true;
    app.tab = tab_tools;
    std::string pdf = file("Tài liệu ệ.pdf");
    std::string image = file("Ảnh/Hình ảnh chụp.png");
    frame(1.0, {.dropped = {pdf, image}});
    ASSERT_EQ(app.doc_inputs.size(), 2u);
    EXPECT_EQ(app.doc_inputs[0], path_from_utf8(pdf));
    EXPECT_EQ(path_to_utf8(app.doc_inputs[1].filename()), "Hình ảnh chụp.png");
}

} // namespace

} // namespace orvi::testing
