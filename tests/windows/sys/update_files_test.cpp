// The self-update's installer file against the real calls: opened once as a regular file, read in
// pieces, and held against any change until it is started.

#include "sys/update_files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>

namespace orvi {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes untranslated, and the temporary stream closes at the end of the
// statement, so no writing handle is left when a test opens the file.
void put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(Win32InstallerFile, ReadsARegularFileAndHoldsItAgainstChange) {
    testing::TempDir dir;
    fs::path path = dir.path() / L"Orvi-Setup-0.2.0-bản.exe";
    // 614,400 bytes with a different last one, so a lost or repeated tail shows in the comparison.
    std::string bytes(600 * 1024, 'x');
    bytes.back() = 'z';
    put(path, bytes);
    // Declared after `dir`, so the hold ends before the folder object is destroyed.
    auto file = sys::InstallerFile::open(path);
    ASSERT_TRUE(file) << file.error();
    std::string read;
    ASSERT_TRUE(file->read([&](std::string_view piece) { read += piece; }));
    EXPECT_EQ(read, bytes);

    // While it is held nobody replaces, changes or deletes it.
    put(dir.path() / L"other.exe", "other");
    EXPECT_FALSE(MoveFileExW((dir.path() / L"other.exe").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
    // Sharing both read and write here means the refusal comes from the hold, not from this call's
    // own share mode.
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    // EXPECT carries on after a failure, so an unexpected handle must not stay open during the
    // delete check.
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(path.c_str()));
}

TEST(Win32InstallerFile, RefusesAFolderAndAPipeWithoutWaiting) {
    testing::TempDir dir;
    EXPECT_FALSE(sys::InstallerFile::open(dir.path()));
    EXPECT_FALSE(sys::InstallerFile::open(dir.path() / L"none.exe"));
    const wchar_t* name = L"\\\\.\\pipe\\orvi-installer-file-test";
    // A client may open this pipe for reading, but nothing is ever written to it, so a read would
    // wait.
    HANDLE server =
        CreateNamedPipeW(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    auto opened =
        std::async(std::launch::async, [name] { return sys::InstallerFile::open(name).has_value(); });
    ASSERT_EQ(opened.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(opened.get());
    // Closed only after the result is in, so the pipe exists throughout the attempt.
    CloseHandle(server);
}

} // namespace
} // namespace orvi
