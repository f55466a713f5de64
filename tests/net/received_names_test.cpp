// Entry paths offered by a sender of its own, received by this build's receiver: each file lands
// inside the inbox under the name it was given, or nowhere, by the rules of the build's system.

#include "base/file_name_rules.h"
#include "base/fs_path.h"
#include "net/hostile_sender.h"
#include "net/long_names.h"
#include "sys/file_names.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvi {
namespace {

using namespace lan_testing;
namespace fs = std::filesystem;

struct ReceivedNames : HostileSender {
    ReceivedNames() {
        // An ASCII inbox, so that the names below are the only non-ASCII text on either system.
        inbox = temp / "inbox";
        options.folder = inbox;
    }

    // Every entry below the temporary folder as UTF-8 with '/' between the components.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (auto it = fs::recursive_directory_iterator(temp.path()); it != fs::recursive_directory_iterator();
             ++it) {
            std::string rel;
            for (const auto &part : fs::relative(it->path(), temp.path()))
                rel += (rel.empty() ? "" : "/") + path_to_utf8(part);
            out.push_back(rel + (it->is_directory() ? "/" : ""));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Where a file that escaped the inbox would have gone: the current folder (a "Z:sub" or
    // "C:x" component resolves against a drive's current folder) and, on Windows, the named
    // drives' folders.
    static std::vector<fs::path> escape_spots() {
        std::vector<fs::path> spots;
        for (const char *name : {"escaped-c.txt", "escaped-z.txt", "evil.exe", "sub", "Data"})
            spots.push_back(fs::current_path() / name);
        if (sys::native_name_rules() == NameRules::Windows)
            for (const char *path : {"C:\\windows\\escaped-c.txt", "C:\\escaped-c.txt", "Z:\\sub\\escaped-z.txt",
                                     "D:\\Data\\evil.exe", "C:\\Data\\evil.exe"})
                spots.push_back(path_from_utf8(path));
        return spots;
    }

    void restart() {
        TearDown();
        stop = false;
        receiver_state.lock()->events.clear();
        std::error_code ec;
        fs::remove_all(inbox, ec);
        SetUp();
    }
};

TEST_F(ReceivedNames, EachNameLandsInsideTheInboxOrNowhere) {
    struct Case {
        std::string rel;
        bool posix;   // received on Linux
        bool windows; // received on Windows
    };
    const std::vector<Case> cases{
        {"d17/c:windows/escaped-c.txt", false, false},
        {"d16/Z:sub/escaped-z.txt", false, false},
        {"x/D:Data/evil.exe", false, false},
        {"c:escaped-c.txt", false, false},
        {"ok/../../escaped-z.txt", false, false},
        {"COM1", true, false},
        {"aux.txt", true, false},
        {"d3/COM1", true, false},
        {"NUL.txt", true, false},
        {"d/COM\u00B9.txt", true, false},
        {"a.txt:evil", true, false},
        {"d/con .log", true, false},
        {"trail./x.txt", true, false},
        {"d/trail ", true, false},
        {"d/q?.txt", true, false},
        {"d/a<b>|c*", true, false},
        {"COM10.txt", true, true},
        {"d/CONSOLE.log", true, true},
        {"Ảnh hè/ngày 1.jpg", true, true},
        {longest_native_name(".pdf"), true, true},
        {"sâu/" + longest_native_name(""), true, true},
    };
    bool windows = sys::native_name_rules() == NameRules::Windows;
    for (const Case &c : cases) {
        restart();
        offer(1, 5);
        entry(c.rel, "pwned");
        finish();
        if (windows ? c.windows : c.posix) {
            auto received = events(receiver_state);
            ASSERT_EQ(received.size(), 1u) << c.rel;
            EXPECT_EQ(received[0].kind, LanEventKind::FilesReceived) << c.rel << ": " << received[0].detail;
            // The file and the folders of its path, nothing else: no part file is left either.
            std::vector<std::string> expected{"inbox/"};
            for (std::size_t slash = c.rel.find('/'); slash != std::string::npos; slash = c.rel.find('/', slash + 1))
                expected.push_back("inbox/" + c.rel.substr(0, slash) + "/");
            expected.push_back("inbox/" + c.rel);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(entries(), expected) << c.rel;
            EXPECT_EQ(testing::read_file(inbox / path_from_utf8(c.rel)), "pwned") << c.rel;
        } else {
            EXPECT_EQ(failure(), "bad path") << c.rel;
            EXPECT_EQ(entries(), std::vector<std::string>{"inbox/"}) << c.rel;
        }
        for (const fs::path &spot : escape_spots())
            EXPECT_FALSE(fs::exists(spot)) << c.rel << " reached " << path_to_utf8(spot);
    }
}

} // namespace
} // namespace orvi
