/*
 * Runs the file functions against real files, with a TempDir for each test. The content is set up
 * and checked mostly through the write_file and read_file helpers, which use standard streams and
 * not the functions under test, so a mistake in those cannot cancel itself out. Failures are
 * expected as returned outcomes or empty results, not as exceptions.
 */
#include "sys/files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace orvi::sys {
namespace {

namespace fs = std::filesystem;
using orvi::testing::read_file;
using orvi::testing::TempDir;
using orvi::testing::write_file;

TEST(ReadWholeFile, TellsMissingFromUnreadable) {
    TempDir dir;
    EXPECT_EQ(read_whole_file(dir / "none").outcome, ReadOutcome::Missing);
    // The link itself exists but its target does not, and that counts as missing, not as a
    // failure.
    fs::create_symlink(dir / "none", dir / "dangling");
    EXPECT_EQ(read_whole_file(dir / "dangling").outcome, ReadOutcome::Missing);
    ReadResult folder = read_whole_file(dir.path());
    EXPECT_EQ(folder.outcome, ReadOutcome::Failed);
    EXPECT_FALSE(folder.error.empty());

    // The length and the zero byte at position 5 show that reading neither stops early nor treats
    // the content as a C string.
    std::string bytes(100000, 'x');
    bytes[5] = '\0';
    write_file(dir / "f", bytes);
    ReadResult read = read_whole_file(dir / "f");
    EXPECT_EQ(read.outcome, ReadOutcome::Read);
    EXPECT_EQ(read.bytes, bytes);
}

TEST(WriteFileSynced, TruncatesAndFailsOnAFolder) {
    TempDir dir;
    write_file(dir / "f", "a much longer old content");
    // The new content is shorter than the old: without truncation the file would read "newuch
    // longer old content".
    ASSERT_TRUE(write_file_synced(dir / "f", "new").has_value());
    EXPECT_EQ(read_file(dir / "f"), "new");
    fs::create_directory(dir / "d");
    EXPECT_FALSE(write_file_synced(dir / "d", "x").has_value());
    // A missing parent folder is an error here and is not created, unlike in the write_file
    // helper.
    EXPECT_FALSE(write_file_synced(dir / "no" / "f", "x").has_value());
}

TEST(Rename, ReplacingAndNotReplacing) {
    TempDir dir;
    write_file(dir / "a", "A");
    write_file(dir / "b", "B");
    EXPECT_EQ(rename_no_replace(dir / "a", dir / "b").outcome, CreateOutcome::Exists);
    EXPECT_EQ(read_file(dir / "a"), "A");
    EXPECT_EQ(read_file(dir / "b"), "B");
    EXPECT_EQ(rename_no_replace(dir / "a", dir / "c").outcome, CreateOutcome::Created);
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_EQ(read_file(dir / "c"), "A");
    // The source has already moved to c and d is free, so this is a failure and not a name
    // conflict.
    EXPECT_EQ(rename_no_replace(dir / "a", dir / "d").outcome, CreateOutcome::Failed);

    ASSERT_TRUE(rename_replacing(dir / "c", dir / "b").has_value());
    EXPECT_EQ(read_file(dir / "b"), "A");
    EXPECT_FALSE(fs::exists(dir / "c"));
    EXPECT_FALSE(rename_replacing(dir / "c", dir / "b").has_value());
}

// Room set aside never shows as size: a file written shorter than the room is its written length.
TEST(OpenFileReserve, KeepsTheSizeToWhatIsWritten) {
    TempDir dir;
    auto created = create_and_open_new_file(dir / "part");
    ASSERT_EQ(created.outcome, CreateOutcome::Created);
    ASSERT_TRUE(created.file.reserve(4 * 1'048'576).has_value());
    EXPECT_EQ(fs::file_size(dir / "part"), 0u);
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(created.file.write_all(bytes).has_value());
    // Reserving nothing after the write is accepted and leaves the three bytes as they are.
    ASSERT_TRUE(created.file.reserve(0).has_value());
    ASSERT_TRUE(created.file.close().has_value());
    EXPECT_EQ(read_file(dir / "part"), std::string("\x01\x02\x03"));
}

// Parts written at their own offsets by several threads at once, the later parts first, make one
// file in order; reads at an offset see each part, and a read at the end gives nothing.
TEST(OpenFileAtOffsets, ThreadsWriteAndReadTheirOwnParts) {
    TempDir dir;
    constexpr std::size_t parts = 6, part_size = 200'000;
    auto created = create_and_open_new_file(dir / "parts");
    ASSERT_EQ(created.outcome, CreateOutcome::Created);
    std::vector<std::thread> writers;
    // The test comes before the decrement, so the unsigned index runs from 5 down to 0 without
    // wrapping. Each thread gets its own copy of it, as the loop variable moves on while the
    // threads run.
    for (std::size_t i = parts; i-- > 0;)
        writers.emplace_back([&, i] {
            std::vector<std::uint8_t> part(part_size, static_cast<std::uint8_t>('a' + i));
            // Each part has its own range, part 5 for example starting at byte 1,000,000, so the
            // threads need no order or lock among themselves.
            EXPECT_TRUE(created.file.write_all_at(i * part_size, part).has_value());
        });
    for (auto& writer : writers)
        writer.join();
    ASSERT_TRUE(created.file.close().has_value());
    std::string expected;
    for (std::size_t i = 0; i < parts; ++i)
        expected.append(part_size, static_cast<char>('a' + i));
    EXPECT_EQ(read_file(dir / "parts"), expected);

    auto file = open_for_reading(dir / "parts");
    ASSERT_TRUE(file.has_value());
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < parts; ++i)
        readers.emplace_back([&, i] {
            std::vector<std::uint8_t> part(part_size);
            // A read may return fewer bytes than asked for, so the loop goes on from where the
            // last one ended. The assertion also rejects 0, the end of the file, which would
            // otherwise keep the loop running for ever.
            for (std::size_t got = 0; got < part_size;) {
                auto n = file->read_some_at(i * part_size + got, std::span(part).subspan(got));
                ASSERT_TRUE(n.has_value() && *n > 0);
                got += *n;
            }
            EXPECT_EQ(part, std::vector<std::uint8_t>(part_size, static_cast<std::uint8_t>('a' + i)));
        });
    for (auto& reader : readers)
        reader.join();
    std::uint8_t byte[1];
    // The file has 1,200,000 bytes, so both offsets are at or past its end. The 99 takes the place
    // of an error, which keeps it apart from a read of 0 bytes.
    EXPECT_EQ(file->read_some_at(parts * part_size, byte).value_or(99), 0u);
    EXPECT_EQ(file->read_some_at(parts * part_size + 12345, byte).value_or(99), 0u);
}

// A search whose every candidate is taken ends with a clear error instead of going on for ever.
TEST(CreateFirstFree, GivesUpAfterItsLastTry) {
    TempDir dir;
    write_file(dir / "taken", "");
    std::uint64_t tries = 0;
    auto created = create_first_free(
        [&](std::uint64_t) {
            // Counts the calls, as the callback ignores its number and returns the same taken path
            // each time. The count has to match the limit exactly.
            ++tries;
            return dir / "taken";
        },
        NewEntry::File);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), no_free_name_text);
    EXPECT_EQ(tries, max_free_name_tries);
    fs::create_directory(dir / "folder");
    // Folders follow the same limit: a folder that already exists counts as taken and is not
    // reused.
    auto folder = create_first_free([&](std::uint64_t) { return dir / "folder"; }, NewEntry::Folder);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), no_free_name_text);
}

} // namespace
} // namespace orvi::sys
