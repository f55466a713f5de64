/*
 * Checks the ZIP writer in two ways: byte by byte against fixed header offsets for small archives,
 * and through Python's zipfile and unzip for a mixed one. The byte checks walk an archive in its
 * order of local header, name, packed data, central directory and end record. Positions after the
 * data depend on the packed size, so that is read from the header first and then used to find the
 * rest.
 */
#include "docs/zip_writer.h"

#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvi {
namespace {

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The top byte is widened before the shift because a promoted int would be shifted into its
    // sign bit for values from 0x80 up.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(BuildZip, EmptyListIsOnlyTheEndRecord) {
    auto zip = build_zip({});
    std::vector<std::uint8_t> expected{0x50, 0x4b, 0x05, 0x06};
    // The end record is 22 bytes without a comment; with no entries, everything after its four
    // signature bytes is zero.
    expected.resize(22, 0);
    EXPECT_EQ(zip, expected);
}

TEST(BuildZip, OneEntryHeadersAndEndRecord) {
    std::vector<ZipEntry> entries{{"a.txt", bytes("abc")}};
    auto zip = build_zip(entries);
    std::uint32_t packed = le32(zip, 18);
    // 35 is the 30-byte local header plus the 5 bytes of "a.txt", 51 is the 46-byte central header
    // plus the same name, and 22 is the end record.
    ASSERT_EQ(zip.size(), 35 + packed + 51 + 22);
    // Local header.
    EXPECT_EQ(le32(zip, 0), 0x04034b50u);
    EXPECT_EQ(le16(zip, 4), 20);
    EXPECT_EQ(le16(zip, 6), 0x0800);
    EXPECT_EQ(le16(zip, 8), 8);
    EXPECT_EQ(le16(zip, 10), 0);
    // A DOS date packs the year since 1980, the month and the day: 0x0021 is 0 << 9 | 1 << 5 | 1,
    // or 1 January 1980. The fixed stamp keeps the output independent of the clock.
    EXPECT_EQ(le16(zip, 12), 0x0021);
    EXPECT_EQ(le32(zip, 14), 0x352441c2u) << "CRC-32 of abc";
    EXPECT_EQ(le32(zip, 22), 3u);
    EXPECT_EQ(le16(zip, 26), 5);
    EXPECT_EQ(le16(zip, 28), 0);
    EXPECT_EQ(std::string(zip.begin() + 30, zip.begin() + 35), "a.txt");
    EXPECT_EQ(std::vector<std::uint8_t>(zip.begin() + 35, zip.begin() + 35 + packed), raw_deflate(entries[0].bytes));
    // Central directory header.
    std::size_t cd = 35 + packed;
    EXPECT_EQ(le32(zip, cd), 0x02014b50u);
    EXPECT_EQ(le16(zip, cd + 4), 20);
    EXPECT_EQ(le16(zip, cd + 6), 20);
    EXPECT_EQ(le16(zip, cd + 8), 0x0800);
    EXPECT_EQ(le16(zip, cd + 10), 8);
    EXPECT_EQ(le16(zip, cd + 14), 0x0021);
    EXPECT_EQ(le32(zip, cd + 16), 0x352441c2u);
    EXPECT_EQ(le32(zip, cd + 20), packed);
    EXPECT_EQ(le32(zip, cd + 24), 3u);
    EXPECT_EQ(le16(zip, cd + 28), 5);
    for (std::size_t at : {30, 32, 34, 36})
        EXPECT_EQ(le16(zip, cd + at), 0) << at;
    EXPECT_EQ(le32(zip, cd + 38), 0u);
    EXPECT_EQ(le32(zip, cd + 42), 0u) << "local header offset";
    // End record.
    std::size_t end = cd + 51;
    EXPECT_EQ(le32(zip, end), 0x06054b50u);
    EXPECT_EQ(le16(zip, end + 8), 1);
    EXPECT_EQ(le16(zip, end + 10), 1);
    // The directory's size and its start offset; a reader uses them to find the entries from the
    // end of the file.
    EXPECT_EQ(le32(zip, end + 12), 51u);
    EXPECT_EQ(le32(zip, end + 16), 35 + packed);
}

TEST(BuildZip, EmptyEntryHasCrcZeroAndIsStillDeflated) {
    std::vector<ZipEntry> entries{{"empty", {}}};
    auto zip = build_zip(entries);
    EXPECT_EQ(le32(zip, 14), 0u);
    EXPECT_EQ(le16(zip, 8), 8);
    // A deflate stream needs a final block even for no input, so the packed size is above zero
    // while the plain size stays 0.
    EXPECT_GT(le32(zip, 18), 0u);
    EXPECT_EQ(le32(zip, 22), 0u);
}

// A real reader: Python's zipfile checks every CRC and gives back names and contents.
TEST(BuildZip, ReadBackByPythonAndUnzip) {
    testing::TempDir dir;
    // Long and repetitive but not uniform: every seventh byte is a letter that depends on its
    // position, such as 'a' at 0 and 'h' at 7.
    std::string big(200'000, 'x');
    for (std::size_t i = 0; i < big.size(); i += 7)
        big[i] = static_cast<char>('a' + i % 26);
    std::vector<ZipEntry> entries{
        {"Báo cáo/tài liệu.txt", bytes("Xin chào thế giới")},
        {"a.txt", bytes("abc")},
        {"empty", {}},
        {"big.bin", bytes(big)},
    };
    auto zip = build_zip(entries);
    testing::write_file(dir / "out.zip", std::string(zip.begin(), zip.end()));

    // Vietnamese names are stored as their UTF-8 bytes, marked by flag bit 11.
    std::string name = "Báo cáo/tài liệu.txt";
    EXPECT_EQ(std::string(zip.begin() + 30, zip.begin() + 30 + static_cast<long>(name.size())), name);

    auto py = testing::run({"python3", "-c", R"(
import sys, zipfile, hashlib
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for i in z.infolist():
    assert i.flag_bits & 0x800, i.filename
    d = z.read(i)
    print(i.filename, len(d), hashlib.sha256(d).hexdigest()[:16])
)",
                             (dir / "out.zip").string()});
    ASSERT_EQ(py.exit_code, 0) << py.err;
    // size() counts UTF-8 bytes, as len(d) does in the script, so the accented letters count more
    // than once in both.
    EXPECT_NE(py.out.find("Báo cáo/tài liệu.txt " + std::to_string(std::string("Xin chào thế giới").size()) + " "), std::string::npos) << py.out;
    // The script prints the first 16 hex digits of the SHA-256, here those of "abc", so this
    // compares content and not just length.
    EXPECT_NE(py.out.find("a.txt 3 ba7816bf8f01cfea"), std::string::npos) << py.out;
    EXPECT_NE(py.out.find("empty 0 e3b0c44298fc1c14"), std::string::npos) << py.out;
    EXPECT_NE(py.out.find("big.bin 200000 "), std::string::npos) << py.out;

    auto unzip = testing::run({"unzip", "-t", (dir / "out.zip").string()});
    EXPECT_EQ(unzip.exit_code, 0) << unzip.out << unzip.err;
    EXPECT_NE(unzip.out.find("No errors detected"), std::string::npos) << unzip.out;
}

} // namespace
} // namespace orvi
