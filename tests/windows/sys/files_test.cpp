// The file facility against the real calls: inputs that are refused before anything is read (a
// folder, a pipe, a file over the limit), open files, and checked outputs.

#include "sys/files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <span>
#include <string>

namespace orvi {
namespace {

namespace fs = std::filesystem;

// Binary mode and the stream buffer iterator keep every byte, including line ends and spaces. A
// file that cannot be opened gives an empty string, not an error.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held. The temporary stream is closed at the end of the statement, so
// the bytes are in the file before the caller opens it again.
void put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The span only points into `text`, whose characters must outlive every use of it, also on another
// thread.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Win32InputFile, ReadsARegularFileAndRefusesTheRestBeforeReading) {
    testing::TempDir dir;
    fs::path file = dir.path() / L"tệp.bin";
    // The explicit length keeps the zero in the middle; without it the file would hold only "a",
    // and the sizes below would not fit.
    put(file, std::string("a\0b", 3));

    struct Case {
        const char* what;
        fs::path path;
        std::uint64_t limit;
        sys::InputOutcome outcome;
    };
    // The limit is inclusive: the three-byte file passes at 3 and is too large at 2. Each case
    // goes through all three entry points, which must agree on the outcome.
    const Case cases[] = {
        {"a regular file", file, 3, sys::InputOutcome::Read},
        {"a folder", dir.path(), 1 << 20, sys::InputOutcome::NotRegular},
        {"nothing there", dir.path() / "none", 1 << 20, sys::InputOutcome::Missing},
        {"over the limit", file, 2, sys::InputOutcome::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sys::InputResult read = sys::read_input_file(c.path, c.limit);
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(sys::check_input_file(c.path, c.limit).outcome, c.outcome);
        sys::InputStream stream = sys::open_input_stream(c.path, c.limit);
        EXPECT_EQ(stream.outcome, c.outcome);
        if (c.outcome == sys::InputOutcome::Read) {
            EXPECT_EQ(read.bytes, std::string("a\0b", 3));
            // Must stop the test here, since the calls below would be handed a null stream.
            ASSERT_TRUE(stream.file);
            EXPECT_EQ(stream.size, 3u);
            // One byte more than the file holds, so a count of 3 also shows that nothing follows
            // the expected content.
            char back[4] = {};
            EXPECT_EQ(std::fread(back, 1, sizeof back, stream.file.get()), 3u);
            EXPECT_EQ(std::string(back, 3), std::string("a\0b", 3));
        } else {
            // Every refusal comes with a text for the user and without an open file.
            EXPECT_FALSE(sys::input_failure_reason(read).empty());
            EXPECT_FALSE(stream.file);
        }
    }
}

TEST(Win32InputFile, AnOpenStreamSeesItsFileCutShort) {
    testing::TempDir dir;
    fs::path file = dir.path() / L"tệp.pdf";
    put(file, std::string(1000, 'x'));
    sys::InputStream stream = sys::open_input_stream(file, 1 << 20);
    ASSERT_EQ(stream.outcome, sys::InputOutcome::Read) << stream.error;
    EXPECT_EQ(sys::stream_file_size(stream.file.get()), 1000u);
    // The stream is still open here. resize_file throws if Windows denies it, so this also needs
    // the stream to have been opened in a way that lets others write to the file.
    fs::resize_file(file, 10);
    // The size is asked of the file anew; the 1000 found at opening no longer holds.
    EXPECT_EQ(sys::stream_file_size(stream.file.get()), 10u);
}

TEST(Win32InputFile, APipeWithNoWriterIsRefusedWithoutWaiting) {
    const wchar_t* name = L"\\\\.\\pipe\\orvi-input-file-test";
    // Outbound means that the server writes and the client reads. Nothing is ever written here, so
    // a client that tried to read would wait.
    HANDLE server =
        CreateNamedPipeW(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    // Run apart, so that a read that waited would hang that thread, not the check below.
    auto read =
        std::async(std::launch::async, [name] { return sys::read_input_file(name, 1 << 20).outcome; });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(read.get(), sys::InputOutcome::NotRegular);
    // Closed only after the result is in: the pipe's name exists only while a server handle is
    // open, and without it the path would lead to nothing.
    CloseHandle(server);
}

TEST(Win32OpenFile, CreatedOnceWrittenReadBackAndRewrittenFromItsStart) {
    testing::TempDir dir;
    fs::path file = dir.path() / L"mới.txt";
    sys::CreateOpenResult created = sys::create_and_open_new_file(file);
    ASSERT_EQ(created.outcome, sys::CreateOutcome::Created) << created.error;
    ASSERT_TRUE(created.file.write_all(bytes_of("xin chào")).has_value());
    ASSERT_TRUE(created.file.close().has_value());
    // Creating never takes over an existing file; the content written above has to survive this
    // call for the next step.
    EXPECT_EQ(sys::create_and_open_new_file(file).outcome, sys::CreateOutcome::Exists);

    auto writer = sys::open_for_writing(file);
    ASSERT_TRUE(writer.has_value()) << writer.error();
    // Two bytes replace the first two and the rest stays: "xin chào" becomes "XIn chào".
    ASSERT_TRUE(writer->write_all(bytes_of("XI")).has_value());
    ASSERT_TRUE(writer->close().has_value());
    EXPECT_EQ(contents(file), "XIn chào") << "written from the start, not truncated";
    // Opening for writing does not create a missing file.
    EXPECT_FALSE(sys::open_for_writing(dir.path() / "none").has_value());

    auto reader = sys::open_for_reading(file);
    ASSERT_TRUE(reader.has_value()) << reader.error();
    std::string back;
    // Smaller than the text, so the loop needs several reads. A character of more than one byte
    // may be split between two of them, which is why the bytes are joined before they are
    // compared.
    std::uint8_t buffer[3];
    while (true) {
        auto n = reader->read_some(buffer);
        ASSERT_TRUE(n.has_value()) << n.error();
        // Zero bytes means the end of the file; a failure arrives as an error instead and is
        // caught by the check above.
        if (*n == 0)
            break;
        back.append(reinterpret_cast<const char*>(buffer), *n);
    }
    EXPECT_EQ(back, "XIn chào");
}

// Parts written at their own offsets from two threads, the later part first, make one file in
// order; a read at an offset sees its part, and one at the end gives nothing.
TEST(Win32OpenFile, PartsWrittenAndReadAtTheirOwnOffsets) {
    testing::TempDir dir;
    fs::path file = dir.path() / L"từng phần.bin";
    sys::CreateOpenResult created = sys::create_and_open_new_file(file);
    ASSERT_EQ(created.outcome, sys::CreateOutcome::Created) << created.error;
    std::string first(300'000, 'a'), second(300'000, 'b');
    // Written while the file is still empty, so this part starts 300,000 bytes past its end. The
    // get() below waits for it before the other thread starts, which fixes the order; `second` and
    // the file are captured by reference and outlive both threads.
    auto later = std::async(std::launch::async, [&] { return created.file.write_all_at(300'000, bytes_of(second)); });
    ASSERT_TRUE(later.get().has_value());
    auto earlier = std::async(std::launch::async, [&] { return created.file.write_all_at(0, bytes_of(first)); });
    ASSERT_TRUE(earlier.get().has_value());
    ASSERT_TRUE(created.file.close().has_value());
    EXPECT_EQ(contents(file), first + second);

    auto reader = sys::open_for_reading(file);
    ASSERT_TRUE(reader.has_value()) << reader.error();
    std::uint8_t buffer[4];
    // Starts two bytes before the seam at 300,000, so four bytes take two from each part.
    auto n = reader->read_some_at(299'998, buffer);
    ASSERT_TRUE(n.has_value()) << n.error();
    ASSERT_EQ(*n, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 4), "aabb");
    // 600,000 is exactly the end and 700,000 lies beyond it; both give zero bytes, not an error.
    // The 99 stands in for a failed read, so that an error cannot pass as an empty one.
    EXPECT_EQ(reader->read_some_at(600'000, buffer).value_or(99), 0u);
    EXPECT_EQ(reader->read_some_at(700'000, buffer).value_or(99), 0u);
}

// Room set aside for a download never shows as the file's size: only what is written does.
TEST(Win32OpenFile, RoomSetAsideKeepsTheSizeToWhatIsWritten) {
    testing::TempDir dir;
    fs::path file = dir.path() / L"tải về.orvipart";
    sys::CreateOpenResult created = sys::create_and_open_new_file(file);
    ASSERT_EQ(created.outcome, sys::CreateOutcome::Created) << created.error;
    auto reserved = created.file.reserve(4 * 1'048'576);
    ASSERT_TRUE(reserved.has_value()) << reserved.error();
    // Checked before the first write, while 4 MiB are reserved and nothing has been written.
    EXPECT_EQ(fs::file_size(file), 0u);
    ASSERT_TRUE(created.file.write_all(bytes_of("abc")).has_value());
    // A reservation of 0, less than the three bytes already written, must succeed and leave them
    // in place.
    ASSERT_TRUE(created.file.reserve(0).has_value());
    ASSERT_TRUE(created.file.close().has_value());
    EXPECT_EQ(contents(file), "abc");
}

TEST(Win32OutputFile, SmallAndLargeWritesArriveInOrderAndTheSizeIsChecked) {
    testing::TempDir dir;
    fs::path file = dir.path() / "out.bin";
    put(file, std::string(1000, 'z'));
    // 1 << 19 is 524,288 bytes. Placed between two writes of two bytes, it would show a small
    // write that was held back and overtaken by the large one; the total is 524,292.
    std::string large(1 << 19, 'L');
    {
        auto out = sys::OutputFile::open(file);
        ASSERT_TRUE(out.has_value()) << out.error();
        ASSERT_TRUE(out->write("ab").has_value());
        ASSERT_TRUE(out->write(large).has_value());
        ASSERT_TRUE(out->write("cd").has_value());
        // The size is known only once finish has succeeded, and finish also closes the output: a
        // later write returns an error.
        auto size = out->finish();
        ASSERT_TRUE(size.has_value()) << size.error();
        EXPECT_EQ(*size, large.size() + 4);
        EXPECT_FALSE(out->write("late").has_value()) << "closed after finish";
    }
    EXPECT_EQ(contents(file), "ab" + large + "cd");
    // Works on the path after the output is closed, and reports the same size as finish did.
    auto synced = sys::sync_written_file(file);
    ASSERT_TRUE(synced.has_value()) << synced.error();
    EXPECT_EQ(*synced, large.size() + 4);
    EXPECT_FALSE(sys::sync_written_file(dir.path() / "none").has_value());
    // A missing parent folder is an error; it is not created on the way.
    EXPECT_FALSE(sys::OutputFile::open(dir.path() / "no folder" / "x").has_value());
}

// Windows takes "COM1.1.orvipart" for the serial port, whatever the number: every name tried is
// reported as existing, and the search must end by itself.
TEST(Win32CreateFirstFree, ADeviceNameEndsTheSearch) {
    testing::TempDir dir;
    // The callback turns each number tried into a candidate path, 1 giving "COM1.1.orvipart". No
    // number leads to a free name here, so without a bound of its own the search would not return.
    auto created = sys::create_first_free(
        [&](std::uint64_t n) { return dir / fs::path(L"COM1." + std::to_wstring(n) + L".orvipart"); },
        sys::NewEntry::File);
    // Has to stop the test on an unexpected success, because the error may only be read from a
    // result that holds one.
    ASSERT_FALSE(created);
    EXPECT_FALSE(created.error().empty());
}

} // namespace
} // namespace orvi
