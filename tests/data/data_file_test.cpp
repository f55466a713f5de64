/*
 * Checks where the data file lives and how it is loaded and saved, including when the disk gets in
 * the way. A save writes a temporary file beside the target and renames it over the target; a load
 * that cannot use the file returns defaults and moves the file aside under a free name. The share
 * token is stored in protected form with a key kept in a separate folder. Most tests use a fixture
 * that points the environment into a temporary folder, which must happen before any path is worked
 * out.
 */
#include "data/data_file.h"

#include "data/share_token.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using orvi::testing::read_file;
using orvi::testing::ScopedEnv;
using orvi::testing::TempDir;
using orvi::testing::write_file;

// An empty optional means the variable is unset, while "" means set but empty; the rules must
// treat both alike. The name becomes part of the test name, so it has to be unique and free of
// blanks.
struct PathCase {
    const char* name;
    std::optional<std::string> xdg_config_home;
    std::optional<std::string> home;
    fs::path expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name instead of as raw
// bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class DataFilePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(DataFilePath, FollowsTheConfigurationFolderRules) {
    const PathCase& c = GetParam();
    ScopedEnv env;
    env.set("XDG_CONFIG_HOME", c.xdg_config_home);
    env.set("HOME", c.home);
    EXPECT_EQ(data_file_path(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environment, DataFilePath,
    ::testing::Values(
        PathCase{"xdg_config_home", "/x/cfg", "/home/an", "/x/cfg/Orvi/data.json"},
        PathCase{"home_only", std::nullopt, "/home/an", "/home/an/.config/Orvi/data.json"},
        PathCase{"empty_xdg_counts_as_unset", "", "/home/an", "/home/an/.config/Orvi/data.json"},
        PathCase{"relative_xdg_is_ignored", "cfg", "/home/an", "/home/an/.config/Orvi/data.json"},
        PathCase{"neither", std::nullopt, std::nullopt, fs::path(".") / "Orvi" / "data.json"},
        PathCase{"both_empty", "", "", fs::path(".") / "Orvi" / "data.json"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataFileRelative, WithoutAnyBaseFolderTheFileGoesBelowTheCurrentFolder) {
    TempDir dir;
    ScopedEnv env;
    env.set("XDG_CONFIG_HOME", std::nullopt);
    env.set("HOME", std::nullopt);
    env.set("XDG_DATA_HOME", (dir / "share").string());
    // The current folder belongs to the whole process, so it is put back before the checks and
    // before the temporary folder is destroyed.
    fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    Data d;
    d.pins = {"ở đây"};
    save_data(d);
    Data back = load_data();
    fs::current_path(previous);
    EXPECT_TRUE(fs::is_regular_file(dir / "Orvi" / "data.json"));
    EXPECT_EQ(back, d);
}

// Every test gets its own configuration and key folders.
class DataFile : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("XDG_CONFIG_HOME", (dir / "config").string());
        env.set("XDG_DATA_HOME", (dir / "share").string());
        env.set("HOME", (dir / "home").string());
    }
    fs::path file() const { return dir / "config" / "Orvi" / "data.json"; }
    fs::path key_file() const { return dir / "share" / "Orvi" / "secret.key"; }
    // The share_token text exactly as the file holds it.
    std::string token_in_file() const {
        // Uses parse_data because load_data would open the protected text and return the readable
        // code. If parsing fails, the test is marked failed and an empty string is returned.
        auto raw = parse_data(read_file(file()));
        EXPECT_TRUE(raw.has_value());
        return raw ? raw->settings.share_token : std::string();
    }

    // Members are destroyed in reverse order, so env goes before the folder its variables point
    // into.
    TempDir dir;
    ScopedEnv env;
};

TEST_F(DataFile, NoFileGivesTheDefaultsAndCreatesNothingUntilTheFirstSave) {
    EXPECT_EQ(data_file_path(), file());
    Data loaded = load_data();
    EXPECT_EQ(loaded, Data{});
    EXPECT_TRUE(loaded.settings.auto_dormant);
    EXPECT_EQ(loaded.settings.idle_secs, 8u);
    EXPECT_EQ(loaded.settings.share_url, default_share_server());
    EXPECT_EQ(loaded.water, (Water{8, 0, "", 0}));
    EXPECT_FALSE(fs::exists(dir / "config"));

    loaded.notes.push_back({"Mua sữa", false});
    save_data(loaded);
    // With no access code there is nothing to protect, so the file holds exactly the serialized
    // record.
    EXPECT_EQ(read_file(file()), serialize_data(loaded));
    // The temporary name is gone because the rename turned that file into data.json.
    EXPECT_FALSE(fs::exists(dir / "config" / "Orvi" / "data.tmp"));
    EXPECT_EQ(load_data(), loaded);
}

TEST_F(DataFile, SavedRecordWithAccessCodeReadsBackEqual) {
    Data d;
    d.settings.share_token = "mã-bí-mật 123";
    d.settings.idle_secs = 300;
    d.notes = {{"Việc một", true}, {"Việc hai", false}};
    d.bookmarks = {{"Ảnh", "/home/an/Ảnh"}};
    d.pins = {"mới nhất", "cũ hơn"};
    d.water = {10, 4, "2026-12-21", 2};
    save_data(d);

    std::string bytes = read_file(file());
    // The file is searched as raw bytes, so the code would be found wherever in the record it was
    // written.
    EXPECT_EQ(bytes.find("mã-bí-mật"), std::string::npos) << "the code must not be in the file in plain";
    EXPECT_TRUE(token_in_file().starts_with(protected_token_marker));
    EXPECT_NE(bytes.find("\"Việc một\""), std::string::npos) << "non-ASCII letters go in as UTF-8";
    EXPECT_EQ(load_data(), d);
}

TEST_F(DataFile, KeyFileIsPrivateToTheUser) {
    Data d;
    d.settings.share_token = "abc";
    save_data(d);
    struct stat key{}, folder{};
    ASSERT_EQ(::stat(key_file().c_str(), &key), 0);
    ASSERT_EQ(::stat(key_file().parent_path().c_str(), &folder), 0);
    // The mask drops the file type bits, leaving only the permissions to compare.
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(key.st_size, 32);
}

TEST_F(DataFile, PlainAccessCodeIsWrittenProtectedAtTheNextSave) {
    // A token without the protection marker is taken as it stands on load; it is the save that
    // converts it.
    write_file(file(), R"({"settings": {"share_token": "mã thường"}, "pins": ["x"]})");
    Data loaded = load_data();
    EXPECT_EQ(loaded.settings.share_token, "mã thường");
    save_data(loaded);
    EXPECT_TRUE(token_in_file().starts_with(protected_token_marker));
    EXPECT_EQ(read_file(file()).find("mã thường"), std::string::npos);
    Data again = load_data();
    EXPECT_EQ(again.settings.share_token, "mã thường");
    EXPECT_EQ(again.pins, std::vector<std::string>{"x"});
}

TEST_F(DataFile, UnchangedCodeKeepsItsProtectedTextAndANewCodeIsProtectedAnew) {
    Data d;
    d.settings.share_token = "một";
    save_data(d);
    std::string first = token_in_file();

    Data loaded = load_data();
    loaded.notes.push_back({"n", false});
    save_data(loaded);
    // An unrelated change must not touch the token: as long as the code is the same, the save
    // carries over the protected text already in the file.
    EXPECT_EQ(token_in_file(), first);

    loaded.settings.share_token = "hai";
    save_data(loaded);
    EXPECT_NE(token_in_file(), first);
    EXPECT_EQ(load_data().settings.share_token, "hai");

    // A code the user clears is written as an empty string. Compare the test below, where the code
    // is also empty in memory but the stored text stays: the save has to tell a cleared code from
    // one that could not be opened.
    loaded.settings.share_token.clear();
    save_data(loaded);
    EXPECT_EQ(token_in_file(), "");
    EXPECT_EQ(load_data().settings.share_token, "");
}

// A file copied from another account, or a lost key: the code reads as empty, and the protected
// text survives saves until the user sets a new code.
TEST_F(DataFile, ProtectedCodeThatCannotBeOpenedReadsEmptyAndIsKept) {
    Data d;
    d.settings.share_token = "của người khác";
    save_data(d);
    std::string foreign = token_in_file();
    // Without its key the stored text can no longer be opened, just as on another account.
    fs::remove(key_file());

    Data loaded = load_data();
    EXPECT_EQ(loaded.settings.share_token, "");
    loaded.settings.idle_secs = 30;
    save_data(loaded);
    // The changed idle time is saved although the token cannot be read, so one unreadable field
    // does not block the rest.
    EXPECT_EQ(token_in_file(), foreign);
    EXPECT_EQ(load_data().settings.idle_secs, 30u);

    // Setting a code ends the preservation: the foreign text is replaced and the new code can be
    // read back.
    loaded.settings.share_token = "mới";
    save_data(loaded);
    EXPECT_NE(token_in_file(), foreign);
    EXPECT_EQ(load_data().settings.share_token, "mới");
}

TEST_F(DataFile, DamagedProtectedTextReadsAsAnEmptyCode) {
    // In turn: no payload, characters outside the Base64 alphabet, a well-formed but very short
    // payload, text after the padding, and missing padding. Each must cost only the token, not the
    // other settings, and must still be in the file after a save.
    for (std::string token : {"prot1:", "prot1:!!!!", "prot1:QUJD", "prot1:QUJDRA==QUJD", "prot1:QUJDRA"}) {
        write_file(file(), R"({"settings": {"share_token": ")" + token + R"(", "idle_secs": 5}})");
        Data loaded = load_data();
        EXPECT_EQ(loaded.settings.share_token, "") << token;
        EXPECT_EQ(loaded.settings.idle_secs, 5u) << token;
        save_data(loaded);
        EXPECT_EQ(token_in_file(), token);
    }
}

TEST_F(DataFile, WhenProtectionFailsNoCodeIsWrittenInPlainAndNoneIsLost) {
    // A regular file in place of the folder makes creating the key fail even for root, whom
    // permission bits would not stop.
    write_file(dir / "share", "a file where the key folder belongs");
    write_file(file(), R"({"settings": {"share_token": "cũ"}})");
    Data loaded = load_data();
    save_data(loaded);
    EXPECT_EQ(token_in_file(), "cũ") << "the code the file held in plain stays as it was";

    loaded.settings.share_token = "mới";
    save_data(loaded);
    // The new code could not be protected, so it is left out of the file and the old token stays.
    // Until a save succeeds, the new code exists only in memory.
    EXPECT_EQ(read_file(file()).find("mới"), std::string::npos);
    EXPECT_EQ(token_in_file(), "cũ");
}

TEST_F(DataFile, FailedWriteOfTheTemporaryFileLeavesTheFileUntouched) {
    Data old;
    old.notes = {{"giữ lại", false}};
    save_data(old);
    std::string before = read_file(file());

    // A folder under the temporary name cannot be opened for writing, so the save ends before the
    // rename and the old file is never touched.
    fs::create_directory(dir / "config" / "Orvi" / "data.tmp");
    Data changed = old;
    changed.notes.clear();
    save_data(changed);
    EXPECT_EQ(read_file(file()), before);
    EXPECT_EQ(load_data(), old);
}

TEST_F(DataFile, UnusableFolderMakesTheSaveDoNothing) {
    // The configuration folder cannot be created below a regular file. The save must return
    // quietly without replacing that file.
    write_file(dir / "config", "a file where the folder belongs");
    save_data(Data{});
    EXPECT_EQ(read_file(dir / "config"), "a file where the folder belongs");
}

TEST_F(DataFile, FailedRenameLeavesTheTemporaryFileAndTheNextSaveReplacesBoth) {
    Data d;
    d.pins = {"một"};
    // A folder that is not empty cannot be replaced by a rename. The save therefore gets as far as
    // a complete temporary file and fails only at the last step.
    fs::create_directories(file() / "blocker");
    save_data(d);
    fs::path temp = dir / "config" / "Orvi" / "data.tmp";
    EXPECT_EQ(read_file(temp), serialize_data(d));
    EXPECT_TRUE(fs::is_directory(file()));

    // With the obstacle gone, the next save overwrites the leftover temporary file and renames it
    // into place.
    fs::remove_all(file());
    d.pins.push_back("hai");
    save_data(d);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(load_data(), d);
}

TEST_F(DataFile, UnreadableFileGivesTheDefaultsAndIsSetAside) {
    // This is well-formed JSON, but it does not make a valid record: water has three values where
    // Water holds four. The load does not rescue the intact note; it returns plain defaults, and
    // the moved file is what preserves the note.
    const std::string bad = R"({"notes": [{"text": "quan trọng", "done": false}],
        "water": {"goal": 8, "count": 1, "day": ""}})";
    write_file(file(), bad);
    EXPECT_EQ(load_data(), Data{});
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(read_file(file().string() + ".bad"), bad);

    save_data(Data{});
    EXPECT_EQ(read_file(file().string() + ".bad"), bad) << "the first save must not destroy it";
}

TEST_F(DataFile, SetAsideTakesTheFirstFreeName) {
    write_file(file().string() + ".bad", "older");
    write_file(file().string() + ".bad1", "old");
    // The byte order mark before the braces makes the file unreadable. Since ".bad" and ".bad1"
    // are taken, it becomes ".bad2" and neither older copy is overwritten.
    write_file(file(), "\xEF\xBB\xBF{}");
    EXPECT_EQ(load_data(), Data{});
    EXPECT_EQ(read_file(file().string() + ".bad"), "older");
    EXPECT_EQ(read_file(file().string() + ".bad1"), "old");
    EXPECT_EQ(read_file(file().string() + ".bad2"), "\xEF\xBB\xBF{}");
}

TEST_F(DataFile, ReadableFileIsNotSetAside) {
    // Missing sections are filled with defaults, so a partial file like this one counts as
    // readable and stays in place.
    write_file(file(), R"({"settings": {"idle_secs": 20}})");
    Data loaded = load_data();
    EXPECT_EQ(loaded.settings.idle_secs, 20u);
    EXPECT_TRUE(fs::exists(file()));
    EXPECT_FALSE(fs::exists(file().string() + ".bad"));
}

TEST_F(DataFile, FolderInPlaceOfTheFileIsSetAsideToo) {
    // If the folder stayed, every later save would fail at its rename. Moving it aside with its
    // contents frees the name.
    fs::create_directories(file() / "inside");
    EXPECT_EQ(load_data(), Data{});
    EXPECT_TRUE(fs::is_directory(file().string() + ".bad"));
    save_data(Data{});
    EXPECT_EQ(load_data(), Data{});
    EXPECT_TRUE(fs::is_regular_file(file()));
}

// A FIFO where the file belongs (or a link to one) must not hold the start-up until some writer
// comes: it is unreadable, set aside, and the next save writes a real file in its place.
TEST_F(DataFile, FifoInPlaceOfTheFileIsUnreadableAtOnce) {
    for (bool through_link : {false, true}) {
        SCOPED_TRACE(through_link ? "link to a FIFO" : "FIFO");
        // The second round starts from an empty configuration folder, without the saved file or
        // the set-aside FIFO of the first.
        fs::remove_all(dir / "config");
        fs::create_directories(file().parent_path());
        fs::path fifo = through_link ? dir / "pipe" : file();
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        if (through_link)
            fs::create_symlink(fifo, file());

        // The load runs on a thread of its own: a load that blocks fails the test instead of
        // hanging it (the blocked thread is left behind).
        auto loaded = std::make_shared<std::promise<Data>>();
        std::future<Data> result = loaded->get_future();
        // The lambda holds its own share of the promise and a copy of the path, so a thread that
        // is still blocked after the test has ended refers to nothing that was destroyed. A future
        // from std::async would wait for the thread in its destructor.
        std::thread([loaded, path = file()] { loaded->set_value(load_data(path)); }).detach();
        ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << "load_data waits for a writer of the FIFO";
        EXPECT_EQ(result.get(), Data{});

        Data d;
        d.pins = {"sau ống"};
        save_data(d);
        // symlink_status does not follow links, so this demands a real file under the name itself,
        // not a link that leads to one.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file())));
        EXPECT_EQ(load_data(), d);
    }
}

TEST_F(DataFile, TemporaryNameReplacesTheExtension) {
    fs::path other = dir / "elsewhere" / "state.json";
    Data d;
    d.pins = {"x"};
    // For state.json the temporary file is state.tmp. A folder under exactly that name stops the
    // save, which shows that the name is derived from the target; creating it also creates the
    // parent, so nothing else is in the way.
    fs::create_directories(other.parent_path() / "state.tmp");
    save_data(d, other);
    EXPECT_FALSE(fs::exists(other)) << "data.tmp is a folder: nothing may be written";
    fs::remove(other.parent_path() / "state.tmp");
    save_data(d, other);
    EXPECT_EQ(load_data(other), d);
}

} // namespace
} // namespace orvi
