/*
 * Checks the encrypted share format in both directions on blobs held in memory. A blob is a 5-byte
 * magic, a metadata record and then its data records, each with a 4-byte big-endian length,
 * ciphertext and a 16-byte tag. The upload tests pull blobs through upload_body_read and compare
 * sizes, bytes and failures. The download tests feed whole, damaged or hand-sealed blobs to
 * receive_share_stream, then look at the returned path or error, the reported status and what is
 * left in the folder. They use fresh temporary folders because the names already present decide
 * the name a file is saved under.
 */
#include "blob_fixture.h"

#include "base/fs_path.h"

#include "docs/small_disk.h"
#include "share/share_name.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <functional>
#include <sys/resource.h>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using testing::make_blob;
using testing::pattern_bytes;
using testing::read_blob;
using testing::TempDir;

// Reads a big-endian length; the caller must make sure four bytes remain at `at`. The bytes 00 10
// 00 10 give 1,048,592, a full record of 1,048,576 bytes plus its 16-byte tag.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Each byte is widened before the shift, so a high bit in the first byte cannot land in the
    // sign bit of an int.
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) |
           b[at + 3];
}

// The length fields of every record after the magic.
std::vector<std::uint32_t> record_lengths(const std::vector<std::uint8_t>& blob) {
    std::vector<std::uint32_t> lengths;
    // Starts behind the 5-byte magic and moves by the length field plus what it announces, so even
    // a zero length advances. A length pointing past the end simply ends the loop.
    for (std::size_t at = 5; at + 4 <= blob.size();) {
        lengths.push_back(u32_at(blob, at));
        at += 4 + lengths.back();
    }
    return lengths;
}

// The fixed cost is 25 bytes: 5 of magic and 20 for the metadata record's length field and tag.
// Each data record of up to 1 MiB adds another 20, and empty data still has one record: 60 + 25 +
// 20 = 105. One byte over 1 MiB opens a second record, hence 1,048,702.
TEST(BlobLength, FollowsTheRecordCount) {
    EXPECT_EQ(blob_length(60, 0), 105u);
    EXPECT_EQ(blob_length(60, 1'048'576), 1'048'681u);
    EXPECT_EQ(blob_length(60, 1'048'577), 1'048'702u);
    EXPECT_EQ(blob_length(10, 1), 10u + 1 + 20 + 25);
    EXPECT_EQ(blob_length(60, 2'097'153), 60u + 2'097'153 + 60 + 25);
}

TEST(BlobDataLength, UndoesTheBlobLength) {
    for (std::uint64_t n : {0ull, 1ull, 1'048'575ull, 1'048'576ull, 1'048'577ull, 2'097'152ull, 5'000'000ull,
                            1'073'741'824ull, 300ull * 1'048'576 + 7}) {
        // With empty metadata, taking off 25 leaves just the data records. For n = 1,048,577 that
        // is 1,048,617 bytes, two records, from which 2 * 20 must come off again. The sizes sit on
        // both sides of a record edge, where a wrong record count would show.
        EXPECT_EQ(blob_data_length(blob_length(0, n) - 25), n) << n;
    }
    // No data records at all, or fewer bytes than a record's length field and tag.
    EXPECT_EQ(blob_data_length(0), 0u);
    // 19 is one byte less than an empty record takes; the result must be zero and not wrap around
    // below it.
    EXPECT_EQ(blob_data_length(19), 0u);
}

TEST(MimeForName, ByTheLastExtensionAnyCase) {
    // A name without a dot counts as its own extension, so "zip" is a zip file while "notes" is
    // unknown. A trailing dot leaves an empty extension, which falls back to the general type.
    const std::pair<const char*, const char*> cases[] = {
        {"a.JPG", "image/jpeg"},
        {"b.jpeg", "image/jpeg"},
        {"c.Png", "image/png"},
        {"d.gif", "image/gif"},
        {"e.webp", "image/webp"},
        {"f.tar.PDF", "application/pdf"},
        {"g.mp4", "video/mp4"},
        {"h.mp3", "audio/mpeg"},
        {"i.txt", "text/plain"},
        {"Ảnh.zip", "application/zip"},
        {"zip", "application/zip"},
        {"notes", "application/octet-stream"},
        {"x.docx", "application/octet-stream"},
        {"y.", "application/octet-stream"},
    };
    for (const auto& [name, mime] : cases)
        EXPECT_EQ(mime_for_name(name), mime) << name;
}

TEST(ShareMetaJson, CompactSortedWithPlainUtf8) {
    // The exact text matters, not just its JSON meaning: its byte count goes into blob_length, and
    // the text itself is sealed as the first record.
    EXPECT_EQ(share_meta_json("báo cáo \"1\".pdf", 3),
              R"({"mime":"application/pdf","name":"báo cáo \"1\".pdf","size":3})");
    EXPECT_EQ(share_meta_json("x", 0), R"({"mime":"application/octet-stream","name":"x","size":0})");
}

// The record sizes and additional data of the writer, checked by an independent AES-GCM.
TEST(UploadBody, RecordsOpenWithAnIndependentCipher) {
    if (!fs::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no python3";
    // For each data size, the plaintext size of each data record and its additional data: 1 on the
    // last record, 0 on those before it. An exact 1 MiB stays one record, with no empty one after
    // it.
    struct Case {
        std::size_t n;
        std::vector<int> sizes;
        std::vector<int> aads;
    };
    const Case cases[] = {
        {0, {0}, {1}},
        {1, {1}, {1}},
        {1'048'576, {1'048'576}, {1}},
        {2'097'153, {1'048'576, 1'048'576, 1}, {0, 0, 1}},
    };
    TempDir dir;
    ShareKey key = testing::test_key(3);
    for (const Case& c : cases) {
        auto data = pattern_bytes(c.n, static_cast<std::uint32_t>(c.n));
        // Pieces of 7001 bytes do not line up with the record edges, so the result must not depend
        // on how the caller cuts its reads.
        auto blob = make_blob("tệp.bin", data, key, 7001);
        std::string meta = share_meta_json("tệp.bin", c.n);
        ASSERT_EQ(blob.size(), blob_length(meta.size(), c.n)) << c.n;
        std::vector<std::uint32_t> lengths = record_lengths(blob);
        // One more than the data records, for the metadata record in front.
        ASSERT_EQ(lengths.size(), c.sizes.size() + 1);
        EXPECT_EQ(lengths[0], meta.size() + 16);
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
            EXPECT_EQ(lengths[i + 1], std::uint32_t(c.sizes[i] + 16));

        fs::path file = dir / "blob";
        testing::write_file(file, std::string(blob.begin(), blob.end()));
        // The script gets the key as text and the blob as a file, and prints what it opened as
        // JSON. Sharing no code with the writer, it catches a mistake that the project's own
        // reader would make in the same way.
        auto run = testing::run({"/usr/bin/python3", ORVI_DECRYPT_BLOB_SCRIPT, key_text(key), file.string()});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        auto report = nlohmann::json::parse(run.out);
        EXPECT_EQ(report["meta"], meta);
        EXPECT_EQ(report["sizes"].get<std::vector<int>>(), c.sizes);
        EXPECT_EQ(report["aads"].get<std::vector<int>>(), c.aads);
        if (c.n == 0) {
            EXPECT_EQ(blob.size(), meta.size() + 45);
        }
    }
}

TEST(UploadBody, SendsOnlyTheLengthItPromised) {
    TempDir dir;
    fs::path file = dir / "grows.bin";
    testing::write_file(file, std::string(100, 'a'));
    std::string meta = share_meta_json("grows.bin", 60);
    // A file longer than promised: only the first 60 bytes are sealed.
    auto body = make_upload_body(make_share_cipher(testing::test_key()).value(),
                                 ShareSource::open_file(file).value(), ShareProgress{}, meta, 60)
                    .value();
    std::vector<std::uint8_t> blob, buffer(4096);
    // The loop also ends on an error, without reporting it; the size check after it catches that,
    // since the blob would then be too short.
    while (auto got = upload_body_read(body, buffer)) {
        if (*got == 0)
            break;
        blob.insert(blob.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got));
    }
    EXPECT_EQ(blob.size(), blob_length(meta.size(), 60));
    // 99 stands in for an error, so a failed read cannot pass as the expected 0.
    EXPECT_EQ(upload_body_read(body, buffer).value_or(99), 0u) << "the end stays the end";

    // A file shorter than promised: the read fails.
    auto shrunk = make_upload_body(make_share_cipher(testing::test_key()).value(),
                                   ShareSource::open_file(file).value(), ShareProgress{}, meta, 200)
                      .value();
    bool failed = false;
    // The whole blob is far smaller than ten buffers, so ten reads are enough to reach the missing
    // bytes. The bound keeps a body that wrongly ends with 0 from looping forever.
    for (int i = 0; i < 10 && !failed; ++i)
        failed = !upload_body_read(shrunk, buffer).has_value();
    EXPECT_TRUE(failed);
}

// A file of several records, read by the workers each at its own record's place, makes the same
// blob as the same bytes in memory; a file cut short after the body was made fails at the record
// it now ends in, after the records before it went out whole.
TEST(UploadBody, AFileIsReadAtEachRecordsPlace) {
    TempDir dir;
    // Three full records and a fourth of 12,345 bytes.
    constexpr std::size_t n = 3 * 1'048'576 + 12345;
    auto data = pattern_bytes(n, 9);
    fs::path file = dir / "several.bin";
    testing::write_file(file, std::string(data.begin(), data.end()));
    std::string meta = share_meta_json("several.bin", n);
    // Appends what the body gives to `sent` and returns the last result: 0 for a proper end, or
    // the error that stopped it. Bytes received before an error stay in `sent`.
    auto drain = [](UploadBody& body, std::vector<std::uint8_t>& sent) {
        std::vector<std::uint8_t> buffer(70'000);
        std::expected<std::size_t, std::string> got;
        while ((got = upload_body_read(body, buffer)) && *got > 0)
            sent.insert(sent.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got));
        return got;
    };
    auto body = make_upload_body(make_share_cipher(testing::test_key()).value(),
                                 ShareSource::open_file(file).value(), ShareProgress{}, meta, n)
                    .value();
    std::vector<std::uint8_t> sent;
    ASSERT_TRUE(drain(body, sent).has_value());
    EXPECT_EQ(sent, make_blob("several.bin", data));

    auto cut = make_upload_body(make_share_cipher(testing::test_key()).value(),
                                ShareSource::open_file(file).value(), ShareProgress{}, meta, n)
                   .value();
    // The file shrinks only after the body has been made with the full length. Record 1 is still
    // whole, and record 2 finds 100 of its 1,048,576 bytes.
    fs::resize_file(file, 1'048'576 + 100);
    sent.clear();
    auto failed = drain(cut, sent);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "File bị thay đổi trong lúc tải lên");
    std::size_t first = 5 + 4 + meta.size() + 16 + 1'048'576 + 20; // the metadata and record 1
    auto whole = make_blob("several.bin", data);
    ASSERT_LE(sent.size(), whole.size());
    // The read that fails returns no count, so up to one buffer of good bytes before the failure
    // may be missing. Record 1 may therefore lack its last 70,000 bytes in `sent`.
    EXPECT_GE(sent.size() + 70'000, first);
    // What did go out must be an exact prefix of the undamaged blob. The size check above keeps
    // this comparison from reading past the end of `whole`.
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), whole.begin()));
}

// With the records sealed on several workers, a source that ends early fails the body at the
// record it ends in, after every earlier record went out whole and in order; a body dropped
// half-way stops its threads.
TEST(UploadBody, FailureInTheMiddleComesAfterTheRecordsBeforeIt) {
    constexpr std::size_t n = 10 * 1'048'576 + 5;
    auto data = pattern_bytes(n, 3);
    auto whole = make_blob("a.bin", data);
    std::string meta = share_meta_json("a.bin", n);
    std::size_t before = 5 + 4 + meta.size() + 16 + 6 * (1'048'576 + 20); // metadata and six records

    // Six whole records and 1,000 bytes of the seventh, while the body promises 10 MiB and 5
    // bytes, that is eleven records.
    std::vector<std::uint8_t> short_source(data.begin(), data.begin() + 6 * 1'048'576 + 1000);
    auto body = make_upload_body(make_share_cipher(testing::test_key()).value(),
                                 ShareSource::memory(std::move(short_source)), ShareProgress{}, meta, n)
                    .value();
    std::vector<std::uint8_t> sent, buffer(100'000);
    std::expected<std::size_t, std::string> got;
    while ((got = upload_body_read(body, buffer)) && *got > 0)
        sent.insert(sent.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), "File bị thay đổi trong lúc tải lên");
    ASSERT_LE(sent.size(), whole.size());
    // The same allowance as for a file: the bytes gathered by the failing read, at most one
    // buffer, are not handed over.
    ASSERT_GE(sent.size(), before - buffer.size());
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), whole.begin()));
    EXPECT_EQ(upload_body_read(body, buffer).value_or(99), 0u) << "after a failure the body ends";

    // Each body is destroyed at the end of its turn with most of its 40 MiB unread: before any
    // read, after a single one, and inside the third record. A worker still waiting for a reader
    // would hang the test here.
    for (std::size_t stop_after : {std::size_t(0), std::size_t(1), std::size_t(3'000'000)}) {
        auto dropped = make_upload_body(make_share_cipher(testing::test_key()).value(),
                                        ShareSource::memory(pattern_bytes(40 * 1'048'576)), ShareProgress{},
                                        meta, 40 * 1'048'576)
                           .value();
        for (std::size_t read = 0; read < stop_after;)
            read += upload_body_read(dropped, buffer).value();
    }
}

TEST(UploadBody, ReportsProgressWhileBusyOnly) {
    Shared<ShareState> share;
    share_status_set_busy(share, "Đang tải lên…");
    std::string meta = share_meta_json("a", 10);
    std::uint64_t total = blob_length(meta.size(), 10);
    auto body = make_upload_body(make_share_cipher(testing::test_key()).value(),
                                 ShareSource::memory(std::vector<std::uint8_t>(10, 1)),
                                 ShareProgress{share, {}, total}, meta, 10)
                    .value();
    std::vector<std::uint8_t> buffer(8);
    // The count is in blob bytes, not data bytes: these 8 are the magic and the first 3 bytes of
    // the metadata length.
    ASSERT_EQ(upload_body_read(body, buffer).value(), 8u);
    EXPECT_EQ(share.snapshot().status, (ShareStatus{ShareBusy{"Đang tải lên…", 8, total}}));
    // A status that is no longer busy must survive later reads. The blob is longer than 16 bytes,
    // so the second read is full too and would have had progress to report.
    share.lock()->status = ShareError{"x"};
    ASSERT_EQ(upload_body_read(body, buffer).value(), 8u);
    EXPECT_EQ(share.snapshot().status, (ShareStatus{ShareError{"x"}}));
}

TEST(ReceiveShareStream, RoundTripsAndReportsEveryRecord) {
    TempDir dir;
    for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(1'048'576), std::size_t(2'097'153)}) {
        // Neither of the two nested folders exists yet, so the receiver has to create them.
        fs::path folder = dir / std::to_string(n) / "Orvi";
        auto data = pattern_bytes(n, 5);
        auto blob = make_blob("dữ liệu.bin", data);
        auto out = read_blob(blob, folder);
        ASSERT_TRUE(out.result.has_value()) << out.result.error();
        EXPECT_EQ(*out.result, folder / "dữ liệu.bin");
        EXPECT_EQ(testing::read_file(*out.result), std::string(data.begin(), data.end()));
        EXPECT_EQ(testing::folder_names(folder), std::vector<std::string>{"dữ liệu.bin"});
        // The count ends at the full blob size, including the magic that was skipped before the
        // reader started. The status stays busy on success: moving it on is left to the caller.
        EXPECT_EQ(out.status, (ShareStatus{ShareBusy{"Đang tải về…", blob.size(), blob.size()}}));
    }
}

// Reads the blob into the folder, calling `meanwhile` with the folder while the second data
// record is read.
std::expected<fs::path, std::string> read_blob_watching(const std::vector<std::uint8_t>& blob,
                                                        const fs::path& folder,
                                                        const std::function<void()>& meanwhile) {
    std::size_t at = 5, reads = 0;
    ShareReader reader;
    reader.total = blob.size();
    reader.read_exact = [&](std::span<std::uint8_t> out) -> std::expected<void, std::string> {
        // Each record takes two reads, its length and then its body. Metadata uses reads 1 and 2,
        // the first data record 3 and 4, so the fifth is the second record's length field.
        // `meanwhile` thus runs once, and only for blobs with at least two data records.
        if (++reads == 5)
            meanwhile();
        // There is no bounds check here, unlike in read_blob, so this helper is for whole blobs
        // only.
        std::memcpy(out.data(), blob.data() + at, out.size());
        at += out.size();
        return {};
    };
    reader.cipher = make_share_cipher(testing::test_key()).value();
    reader.folder = folder;
    return receive_share_stream(reader);
}

TEST(ReceiveShareStream, FreeNameThroughItsPartFile) {
    TempDir dir;
    testing::write_file(dir / "report.pdf", "old");
    auto blob = make_blob("report.pdf", pattern_bytes(3 * 1'048'576, 2));
    // While the download runs only its part file is there: the saved name is not taken yet.
    std::vector<std::string> seen;
    // Three data records, so the callback runs while the download is still incomplete.
    auto saved = read_blob_watching(blob, dir.path(), [&] { seen = testing::folder_names(dir.path()); });
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(*saved, dir / "report (1).pdf");
    // The part file takes its stem from the name that is free at the start, counter included. A
    // space sorts before a dot, which puts the numbered name first.
    EXPECT_EQ(seen, (std::vector<std::string>{"report (1).orvipart", "report.pdf"}));
    EXPECT_EQ(testing::folder_names(dir.path()), (std::vector<std::string>{"report (1).pdf", "report.pdf"}));
    EXPECT_EQ(testing::read_file(dir / "report.pdf"), "old");
}

// The saved name is chosen when the file is complete: a part file a crash left behind does not
// push it aside, and a file that took the name meanwhile is never replaced.
TEST(ReceiveShareStream, TheSavedNameIsChosenAtTheEnd) {
    auto blob = make_blob("big.bin", pattern_bytes(3 * 1'048'576, 4));
    {
        TempDir dir;
        testing::write_file(dir / "big.orvipart", "left by a crash");
        std::vector<std::string> seen;
        auto saved = read_blob_watching(blob, dir.path(), [&] { seen = testing::folder_names(dir.path()); });
        ASSERT_TRUE(saved.has_value()) << saved.error();
        EXPECT_EQ(*saved, dir / "big.bin");
        // The stale part file only pushes the new part file to another name. The saved name is
        // looked for separately, so "big.bin" is still free.
        EXPECT_EQ(seen, (std::vector<std::string>{"big (1).orvipart", "big.orvipart"}));
        EXPECT_EQ(testing::read_file(dir / "big.orvipart"), "left by a crash");
    }
    {
        TempDir dir;
        // The name is free when the download starts and taken halfway through, so a name settled
        // at the start would overwrite this file.
        auto saved = read_blob_watching(blob, dir.path(), [&] { testing::write_file(dir / "big.bin", "mine"); });
        ASSERT_TRUE(saved.has_value()) << saved.error();
        EXPECT_EQ(*saved, dir / "big (1).bin");
        EXPECT_EQ(testing::read_file(dir / "big.bin"), "mine");
        EXPECT_EQ(testing::folder_names(dir.path()), (std::vector<std::string>{"big (1).bin", "big.bin"}));
    }
}

// Names within the file system's limit are saved whole; longer ones lose the end of their stem,
// never their extension.
TEST(ReceiveShareStream, LongNamesKeepTheirExtension) {
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    struct Case {
        std::string name;
        std::string saved;
    };
    // "ệ" is 3 bytes in UTF-8 and a file name may hold 255. The part file needs room as well: 82 *
    // 3 + 9 for ".orvipart" is exactly 255, and one more letter would not fit. The saved name is
    // then 250 bytes with its ".txt".
    const Case cases[] = {
        {repeat("ệ", 80) + ".txt", repeat("ệ", 80) + ".txt"},       // 244 bytes
        {repeat("ệ", 100) + ".txt", repeat("ệ", 82) + ".txt"},      // 304 bytes; its part file fits
        {repeat("ệ", 146) + ".pdf", repeat("ệ", 82) + ".pdf"},      // 150 characters, 442 bytes
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto out = read_blob(make_blob(c.name, pattern_bytes(10, 1)), dir.path());
        ASSERT_TRUE(out.result.has_value()) << out.result.error();
        EXPECT_EQ(path_to_utf8(out.result->filename()), c.saved);
    }
}

// Names that differ only in their extension share a part path, "a.pdf" and "a.txt" for instance,
// so a caller must be ready to find it taken.
TEST(PartPathFor, ReplacesTheLastExtension) {
    EXPECT_EQ(part_path_for("/d/report (1).pdf"), fs::path("/d/report (1).orvipart"));
    EXPECT_EQ(part_path_for("/d/archive.tar.gz"), fs::path("/d/archive.tar.orvipart"));
    EXPECT_EQ(part_path_for("/d/notes"), fs::path("/d/notes.orvipart"));
}

// Every damaged blob fails with its text and leaves the folder as it was.
TEST(ReceiveShareStream, DamagedBlobsLeaveNothing) {
    // Two full data records and a last one of 10 bytes.
    auto data = pattern_bytes(2 * 1'048'576 + 10, 9);
    auto blob = make_blob("a.bin", data);
    auto lengths = record_lengths(blob);
    std::size_t first_data_end = 5 + 4 + lengths[0] + 4 + lengths[1];
    std::size_t second_data_end = first_data_end + 4 + lengths[2];
    std::size_t meta_end = 5 + 4 + lengths[0];

    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(blob.begin(), blob.begin() + n); };
    auto appended = blob;
    // Repeats the final record, so the original one is no longer at the end of the stream although
    // it was sealed as the last.
    appended.insert(appended.end(), blob.begin() + second_data_end, blob.end());
    auto flipped = blob;
    flipped[meta_end + 100] ^= 0x20; // inside the first data record
    auto swapped = blob;             // the two full data records in the other order
    // Both records have the same length, so the swap leaves every length field and the total
    // valid. Only the record counter that goes into the sealing tells them apart.
    std::copy(blob.begin() + meta_end, blob.begin() + first_data_end,
              swapped.begin() + (second_data_end - (first_data_end - meta_end)));
    std::copy(blob.begin() + first_data_end, blob.begin() + second_data_end, swapped.begin() + meta_end);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::optional<std::uint64_t> total;
        std::string text;
    };
    // Without a total, a cut blob promises just the bytes it has. Its final record was sealed as
    // not the last, and opening it fails as a wrong key would. With the full size promised, the
    // same kind of cut shows up as a broken stream.
    const Case cases[] = {
        {"cut after a data record", cut(first_data_end), {}, "Sai khoá hoặc file đã bị sửa đổi"},
        {"cut after two data records", cut(second_data_end), {}, "Sai khoá hoặc file đã bị sửa đổi"},
        {"last record appended again", appended, {}, "Sai khoá hoặc file đã bị sửa đổi"},
        {"one bit flipped", flipped, {}, "Sai khoá hoặc file đã bị sửa đổi"},
        {"records reordered", swapped, {}, "Sai khoá hoặc file đã bị sửa đổi"},
        {"stream breaks mid-record", cut(first_data_end + 500), blob.size(), "kết nối bị ngắt"},
        {"a damaged record, then the stream breaks",
         std::vector<std::uint8_t>(flipped.begin(),
                                   flipped.begin() + static_cast<std::ptrdiff_t>(first_data_end + 500)),
         blob.size(), "Sai khoá hoặc file đã bị sửa đổi"},
        {"magic only", cut(5), {}, "File rỗng"},
        {"metadata alone", cut(meta_end), {}, "File không đầy đủ"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto out = read_blob(c.bytes, dir.path(), testing::test_key(), c.total);
        ASSERT_FALSE(out.result.has_value()) << c.what;
        EXPECT_EQ(out.result.error(), c.text) << c.what;
        EXPECT_TRUE(testing::folder_names(dir.path()).empty()) << c.what;
    }
}

// Records are opened on several workers: the first failure in the stream's order is the one
// reported, whatever fails after it, and a write that fails ends the download.
TEST(ReceiveShareStream, FirstFailureInOrderWithSeveralWorkers) {
    auto blob = make_blob("many.bin", pattern_bytes(12 * 1'048'576 + 3, 4));
    std::size_t meta_end = 5 + 4 + record_lengths(blob)[0];
    // Data records are counted from 1, and all before the last take 1 MiB plus 20 bytes. Record 1
    // starts right where the metadata ends.
    auto record_start = [&](std::size_t k) { return meta_end + (k - 1) * (1'048'576 + 20); };
    auto damaged = blob;
    // 4,000 bytes into the record is well past its length field, so the stream can still be split
    // into records and only opening this one fails.
    damaged[record_start(8) + 4000] ^= 1;
    damaged[record_start(10) + 4000] ^= 1;
    std::vector<std::uint8_t> damaged_then_cut(
        damaged.begin(), damaged.begin() + static_cast<std::ptrdiff_t>(record_start(11)));
    // The second blob has records 1 to 10 and then breaks off. The reader may meet that break
    // before record 8 has been opened, yet the damage at 8 must be the error reported.
    for (const auto* bytes : {&damaged, &damaged_then_cut}) {
        TempDir dir;
        auto out = read_blob(*bytes, dir.path(), testing::test_key(), blob.size());
        ASSERT_FALSE(out.result.has_value());
        EXPECT_EQ(out.result.error(), "Sai khoá hoặc file đã bị sửa đổi");
        EXPECT_TRUE(testing::folder_names(dir.path()).empty());
        // Progress stops at the start of record 8: the seven records before it count, and the
        // intact record 9 does not, even if a worker opened it.
        EXPECT_EQ(out.status, (ShareStatus{ShareBusy{"Đang tải về…", record_start(8), blob.size()}}))
            << "the records before the damaged one were written";
    }

    // Files may grow to 3 MiB only: writing the fourth record fails (or setting room aside does).
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process when a write passes the size limit. Once it is
    // ignored, the write returns EFBIG instead, so this has to come before the limit is lowered.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit goes down; the hard one stays, so the process may raise it again
    // afterwards.
    small.rlim_cur = 3 * 1'048'576;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TempDir dir;
    auto out = read_blob(blob, dir.path());
    // Both settings belong to the whole process and are put back before the checks, because a
    // failing ASSERT leaves the test at once.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(out.result.has_value());
    EXPECT_EQ(out.result.error(), std::strerror(EFBIG));
    EXPECT_TRUE(testing::folder_names(dir.path()).empty());
}

// A download that does not fit on the disk fails with the system's message and leaves nothing
// behind: the part file is written until the disk is full.
TEST(ReceiveShareStream, FullDiskLeavesNothing) {
    auto blob = make_blob("big.bin", pattern_bytes(5 * 1'048'576, 6));
    TempDir dir;
    std::string why;
    // The blob is made beforehand in memory, so only the download uses the 2 MiB disk. The
    // callback returns its outcome as text, the error and the number of files left, such as "No
    // space left on device|0".
    auto report = testing::run_on_small_disk(
        dir.path(), 2 * 1'048'576,
        [&] {
            auto out = read_blob(blob, dir / "Orvi");
            return fmt::format("{}|{}", out.result ? "saved" : out.result.error(),
                               testing::folder_names(dir / "Orvi").size());
        },
        why);
    if (!report)
        GTEST_SKIP() << "no mount namespace for a small disk here: " << why;
    EXPECT_EQ(*report, fmt::format("{}|0", std::strerror(ENOSPC)));
}

TEST(ReceiveShareStream, WrongKeyMakesNoFolder) {
    TempDir dir;
    // The blob is sealed with the key of seed 7 and read with that of seed 99. Already the
    // metadata record fails to open, and the folder is created only after that step.
    auto out = read_blob(make_blob("a.bin", pattern_bytes(10)), dir / "Orvi", testing::test_key(99));
    ASSERT_FALSE(out.result.has_value());
    EXPECT_EQ(out.result.error(), "Sai khoá hoặc file đã bị sửa đổi");
    EXPECT_FALSE(fs::exists(dir / "Orvi"));
}

// A blob made by hand: the magic and records sealed with the given plaintexts and additional data.
std::vector<std::uint8_t>
hand_blob(const std::vector<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>>& records,
          std::optional<std::uint32_t> forced_length = {}) {
    auto cipher = make_share_cipher(testing::test_key()).value();
    std::vector<std::uint8_t> blob(blob_magic.begin(), blob_magic.end());
    std::uint64_t counter = 0;
    // Takes copies, because each plaintext is extended and then encrypted in place.
    for (auto [plain, aad] : records) {
        std::size_t n = plain.size();
        // The room for the tag is made before any pointer is taken, since resizing may move the
        // bytes. The cipher then writes the tag right behind the n encrypted bytes.
        plain.resize(n + 16);
        // The counter starts at 0 with the metadata and goes up by one per record, so the records
        // must be given in stream order.
        EXPECT_TRUE(cipher.seal(counter++, aad, std::span(plain.data(), n), plain.data() + n));
        // A forced length replaces the field of every record but leaves the bytes behind it
        // unchanged.
        std::uint32_t l = forced_length.value_or(static_cast<std::uint32_t>(plain.size()));
        blob.push_back(std::uint8_t(l >> 24)), blob.push_back(std::uint8_t(l >> 16));
        blob.push_back(std::uint8_t(l >> 8)), blob.push_back(std::uint8_t(l));
        blob.insert(blob.end(), plain.begin(), plain.end());
    }
    return blob;
}

std::vector<std::uint8_t> bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}
// The additional data that the reader expects for the metadata record and for the last data
// record.
const std::vector<std::uint8_t> meta_ad{'m', 'e', 't', 'a'}, last_ad{1};

TEST(ReceiveShareStream, LengthFieldLimits) {
    TempDir dir;
    // The largest record a reader takes: 1,114,112 plaintext bytes.
    auto big = hand_blob(
        {{bytes_of(R"({"name":"lớn.bin"})"), meta_ad}, {std::vector<std::uint8_t>(1'114'112, 3), last_ad}});
    auto out = read_blob(big, dir / "ok");
    ASSERT_TRUE(out.result.has_value()) << out.result.error();
    EXPECT_EQ(fs::file_size(*out.result), 1'114'112u);

    // A length includes the 16-byte tag, so 15 is one too small, and 1,114,129 is one more than
    // the largest, 1,114,112 + 16.
    for (std::uint32_t length : {15u, 1'114'129u, 0u}) {
        auto bad = hand_blob({{bytes_of(R"({"name":"x"})"), meta_ad}}, length);
        // Pads the blob to hold as many bytes as its length field claims. Otherwise the large
        // length could fail as a broken stream and not by the limit.
        bad.resize(std::max<std::size_t>(bad.size(), 5 + 4 + length));
        auto failed = read_blob(bad, dir / "bad");
        ASSERT_FALSE(failed.result.has_value()) << length;
        EXPECT_EQ(failed.result.error(), "File bị hỏng") << length;
    }
    EXPECT_FALSE(fs::exists(dir / "bad"));
}

TEST(ReceiveShareStream, MetadataRecordShapes) {
    struct Case {
        std::string meta;
        std::string saved; // empty: fails
    };
    // Only the name is used: the first case claims size 1, yet all 3 bytes are saved. A name that
    // is missing, not a string or made of dots and spaces becomes "file". Separators and control
    // characters turn into "_", and leading dots go: "../x" becomes ".._x" and then "_x". The last
    // case has a part path equal to its saved name.
    const Case cases[] = {
        {R"({"name":"a.txt","size":1,"mime":"text/plain"})", "a.txt"},
        {R"({"size":1})", "file"},
        {R"({"name":5})", "file"},
        {R"(["a.txt"])", "file"},
        {R"("a.txt")", "file"},
        {"  {\"name\":\" . . \"}  \n", "file"},
        {R"({"name":"../x"})", "_x"},
        {R"({"name":"/etc/x"})", "_etc_x"},
        {R"({"name":"..\\..\\x.exe"})", "_.._x.exe"},
        {R"({"name":"a\u0000b\u001fc\u007f\u0085.txt"})", "a_b_c__.txt"},
        {R"({"name":"a/b\\c:d?.txt"})", "a_b_c_d_.txt"},
        {R"({"name":"x.orvipart"})", "x.orvipart"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto out =
            read_blob(hand_blob({{bytes_of(c.meta), meta_ad}, {bytes_of("xyz"), last_ad}}), dir.path());
        ASSERT_TRUE(out.result.has_value()) << c.meta << ": " << out.result.error();
        EXPECT_EQ(out.result->parent_path(), dir.path()) << c.meta;
        EXPECT_EQ(out.result->filename().string(), c.saved) << c.meta;
        EXPECT_EQ(testing::folder_names(dir.path()), std::vector<std::string>{c.saved}) << c.meta;
        EXPECT_EQ(testing::read_file(*out.result), "xyz");
    }

    // Not one JSON value, or nested too deep: the JSON reader's message, and nothing saved.
    for (std::string bad : {std::string("{\"name\":\"a\"} x"), std::string("nope"), std::string(200, '['),
                            std::string("{\"name\":\"\xff\"}")}) {
        TempDir dir;
        auto out = read_blob(hand_blob({{bytes_of(bad), meta_ad}, {bytes_of("xyz"), last_ad}}), dir.path());
        ASSERT_FALSE(out.result.has_value()) << bad;
        EXPECT_FALSE(out.result.error().empty());
        EXPECT_TRUE(testing::folder_names(dir.path()).empty());
    }
}

TEST(ReceiveShareStream, LongHostileNameStaysInsideTheFolder) {
    TempDir dir;
    std::string name;
    // 300 letters of 3 bytes and ".txt" make 904 bytes, far above the 255 a file name may have.
    for (int i = 0; i < 300; ++i)
        name += "ệ";
    name += ".txt";
    auto out = read_blob(make_blob(name, pattern_bytes(5)), dir.path());
    ASSERT_TRUE(out.result.has_value()) << out.result.error();
    EXPECT_EQ(out.result->parent_path(), dir.path());
    EXPECT_EQ(out.result->filename().string(), share_saved_name(sanitize_share_name(name), 0));
    EXPECT_LE(out.result->filename().string().size(), 255u);
    // The same name again: the counter and the part file still fit.
    auto again = read_blob(make_blob(name, pattern_bytes(5)), dir.path());
    ASSERT_TRUE(again.result.has_value()) << again.result.error();
    // Exactly two entries: the second download got a name of its own even though both were
    // shortened from the same text, and no part file stayed behind.
    EXPECT_EQ(testing::folder_names(dir.path()).size(), 2u);
}

} // namespace
} // namespace orvi
