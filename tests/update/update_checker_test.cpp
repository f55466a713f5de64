// The checker against the loopback update host, with a key of the tests' own.

#include "update/update_checker.h"

#include "base/text.h"
#include "base/utf8.h"
#include "support/scoped_env.h"
#include "update/update_test_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using namespace update_state;
using testing::TempDir;

// The first term repeats every 256 bytes and the second shifts the pattern by one every 977, so
// pieces of 256 KiB differ: byte 0 is 0, byte 262144 is (0 + 268) & 0xFF = 12. A piece lost,
// doubled or out of order therefore changes the digest.
std::string installer_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    return bytes;
}

// A test puts files on its own host, calls check(), then looks at the final status, the recorded
// statuses, the host's request counts and the files on disk. The tests rest on the running version
// being at least 0.1.0 and below 0.2.0: raised further, the 0.2.0 they serve would end as
// UpToDate.
class UpdateChecker : public ::testing::Test {
protected:
    UpdateChecker() {
        source.manifest_url = host.url("/latest.json");
        source.public_key = key.public_text();
        source.any_download_address = true;
        source.limits.stall = std::chrono::seconds(2);
        source.download_dir = [this]() -> std::expected<fs::path, std::string> {
            fs::create_directories(downloads);
            return downloads;
        };
        // Every status the checker reports, in order: it asks for a repaint after each.
        ctx.set_waker([this] {
            ctx.take_deadline();
            // statuses has no lock of its own. The tests that run the checker's loop on a thread
            // hand it a fresh RepaintHandle instead of ctx, so this push_back does not happen
            // there.
            statuses.push_back(shared.lock()->status);
        });
    }

    // A newer version served by the host, signed for its digest.
    void serve_installer(const std::string& bytes, const std::string& url_path, std::string sha256 = {}) {
        // The bytes keep one name on the host; url_path goes only into the manifest, and its
        // leading folder (/nolength, /stall, /chunked) picks how they are delivered. A digest
        // passed in is signed as validly as a computed one, right or wrong.
        host.put("Orvi-Setup.bin", bytes);
        if (sha256.empty())
            sha256 = testing::sha256_hex(bytes);
        host.put("latest.json", key.manifest("0.2.0", host.url(url_path), sha256, "Sửa lỗi và nhanh hơn"));
    }

    // Runs one whole check on the calling thread, so status() is final once it returns.
    void check() { check_for_update(shared, ctx, source); }
    UpdateStatus status() { return shared.lock()->status; }
    // Repeats are kept, so {0} means exactly one Downloading report, at 0%, and an empty list
    // means none.
    std::vector<int> percents() {
        std::vector<int> p;
        for (const auto& s : statuses)
            if (auto* d = std::get_if<Downloading>(&s)) {
                EXPECT_EQ(d->version, "0.2.0");
                p.push_back(d->percent);
            }
        return p;
    }
    // Gives a text for every status, so that a test ending in another one fails with a readable
    // comparison instead of a null pointer.
    std::string failure() {
        auto s = status();
        auto* f = std::get_if<Failed>(&s);
        return f ? f->message : "(not failed)";
    }

    testing::TestKey key;
    testing::UpdateHost host;
    TempDir dir;
    // Must stay below dir: members are initialised in the order of their declaration.
    fs::path downloads = dir / "OrviUpdate";
    Shared<UpdateShared> shared;
    RepaintHandle ctx;
    std::vector<UpdateStatus> statuses;
    UpdateSource source;
};

TEST_F(UpdateChecker, AManifestThatIsNotNewerIsUpToDate) {
    // "v0.1" lacks a third number, which counts as 0, and the empty version has no numbers at all,
    // so neither is newer. The count for /x at the end shows that the address is not followed.
    for (const char* version : {"0.1.0", "v0.1", "0.0.9", ""}) {
        host.put("latest.json", key.manifest(version, host.url("/x"), std::string(64, 'a'), ""));
        check();
        EXPECT_TRUE(std::holds_alternative<UpToDate>(status())) << version << ": " << failure();
    }
    host.put("latest.json", "[1, 2, 3]");
    check();
    EXPECT_TRUE(std::holds_alternative<UpToDate>(status())) << "a JSON array has every member empty";
    // statuses has grown since the first of the five checks, so front() is the first report of
    // that one.
    EXPECT_TRUE(std::holds_alternative<Checking>(statuses.front()));
    EXPECT_EQ(host.requests("/x"), 0);
}

TEST_F(UpdateChecker, ANewerSignedVersionDownloadsWithPercentsAndIsReadyThenReused) {
    // 600 KiB is two full pieces of 256 KiB and a rest of 88 KiB. The percent is rounded down:
    // 262144 × 100 / 614400 = 42.67 gives 42.
    std::string bytes = installer_bytes(600 * 1024);
    serve_installer(bytes, "/Orvi-Setup.bin");
    check();
    // A copy that has to outlive ready, which points into it.
    auto s = status();
    auto* ready = std::get_if<Ready>(&s);
    ASSERT_NE(ready, nullptr) << failure();
    EXPECT_EQ(ready->version, "0.2.0");
    EXPECT_EQ(ready->notes, "Sửa lỗi và nhanh hơn");
    EXPECT_EQ(ready->installer, downloads / "Orvi-Setup-0.2.0.run");
    EXPECT_EQ(testing::read_file(ready->installer), bytes);
    EXPECT_FALSE(fs::exists(downloads / "Orvi-Setup-0.2.0.part"));
    // Pieces of 256 KiB: 262144, 524288 and 614400 bytes of 614400.
    EXPECT_EQ(percents(), (std::vector<int>{42, 85, 100}));
    EXPECT_EQ(host.requests("/Orvi-Setup.bin"), 1);

    // A finished download is used again: straight from Checking to Ready.
    shared.lock()->status = UpToDate{};
    // Only the finished file on disk carries over from the first check. With the list emptied, the
    // two statuses counted below belong to the second check alone, with no Downloading between
    // them.
    statuses.clear();
    check();
    EXPECT_TRUE(std::holds_alternative<Ready>(status())) << failure();
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Checking>(statuses[0]));
    EXPECT_EQ(host.requests("/Orvi-Setup.bin"), 1);
}

// Both uses of the digest have to ignore its case: the signature, which covers the lower-cased
// text, and the comparison with the hash of the downloaded file. Either one done on the raw text
// would end in Failed.
TEST_F(UpdateChecker, AnUpperCaseDigestVerifiesAndDownloadsTheSame) {
    std::string bytes = installer_bytes(1000);
    std::string upper = testing::sha256_hex(bytes);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    serve_installer(bytes, "/Orvi-Setup.bin", upper);
    check();
    EXPECT_TRUE(std::holds_alternative<Ready>(status())) << failure();
}

// 700 KiB arrives in several pieces, yet there is one Downloading report: without a total the
// percent stays at 0, and an unchanged percent is not reported again.
TEST_F(UpdateChecker, WithoutContentLengthThePercentStaysZero) {
    serve_installer(installer_bytes(700 * 1024), "/nolength/Orvi-Setup.bin");
    check();
    EXPECT_TRUE(std::holds_alternative<Ready>(status())) << failure();
    EXPECT_EQ(percents(), std::vector<int>{0});
}

TEST_F(UpdateChecker, FailuresOfTheManifest) {
    source.manifest_url = host.url("/error/latest.json");
    check();
    EXPECT_NE(failure().find("500"), std::string::npos) << failure();

    source.manifest_url = host.url("/latest.json");
    host.put("latest.json", "this is not JSON");
    check();
    EXPECT_NE(failure().find("parse"), std::string::npos) << failure();

    // Signed over another version: refused, nothing downloaded.
    std::string bytes = installer_bytes(100);
    // The manifest is properly signed for 0.2.0 and only then altered, keeping its signature.
    // 0.3.0 is newer too, so the comparison of versions lets it through and the signature is what
    // stops it.
    nlohmann::json forged = nlohmann::json::parse(
        key.manifest("0.2.0", host.url("/Orvi-Setup.bin"), testing::sha256_hex(bytes), ""));
    forged["version"] = "0.3.0";
    host.put("latest.json", forged.dump());
    check();
    EXPECT_EQ(failure(), "Bản cập nhật không có chữ ký hợp lệ, đã bỏ qua");

    // Signed by another key.
    host.put("latest.json", testing::TestKey().manifest("0.2.0", host.url("/Orvi-Setup.bin"),
                                                        testing::sha256_hex(bytes), ""));
    check();
    EXPECT_EQ(failure(), "Bản cập nhật không có chữ ký hợp lệ, đã bỏ qua");
    // The bytes were offered by both refused manifests; the count covers the two of them.
    EXPECT_EQ(host.requests("/Orvi-Setup.bin"), 0);
}

TEST_F(UpdateChecker, AnHttpDownloadNeedsTheUpdateUrlVariable) {
    serve_installer(installer_bytes(100), "/Orvi-Setup.bin");
    // The manifest's signature is valid here, so the address alone is the reason for the refusal.
    // The second check differs in this flag only and gets through.
    source.any_download_address = false;
    check();
    EXPECT_EQ(failure(), "Địa chỉ tải bản cập nhật không an toàn");
    EXPECT_EQ(host.requests("/Orvi-Setup.bin"), 0);
    source.any_download_address = true;
    check();
    EXPECT_TRUE(std::holds_alternative<Ready>(status())) << failure();
}

TEST_F(UpdateChecker, TheSourceFromTheEnvironment) {
    testing::ScopedEnv env;
    env.set("ORVI_UPDATE_URL", std::nullopt);
    UpdateSource built_in = update_source_from_environment();
    EXPECT_FALSE(built_in.any_download_address);
    EXPECT_TRUE(built_in.manifest_url.starts_with("https://"));
    EXPECT_TRUE(built_in.manifest_url.ends_with("/latest.json"));
    // 43 characters of 6 bits hold 32 bytes and two spare bits, the length of an unpadded
    // base64url key.
    EXPECT_EQ(built_in.public_key.size(), 43u);

    env.set("ORVI_UPDATE_URL", host.url("/latest.json"));
    UpdateSource from_env = update_source_from_environment();
    EXPECT_TRUE(from_env.any_download_address);
    EXPECT_EQ(from_env.manifest_url, host.url("/latest.json"));

    // The bytes FF and FE do not occur in UTF-8, so this value cannot be used as an address. Being
    // set still lifts the limit on download addresses, while the manifest address falls back to
    // the built-in one.
    env.set("ORVI_UPDATE_URL", "\xff\xfe");
    UpdateSource invalid = update_source_from_environment();
    EXPECT_TRUE(invalid.any_download_address) << "present with any value";
    EXPECT_EQ(invalid.manifest_url, built_in.manifest_url);
}

TEST_F(UpdateChecker, ADigestMismatchRemovesThePartFile) {
    // The signature over the wrong digest is valid, so the check gets as far as downloading the
    // whole file and fails only when its hash is compared.
    serve_installer(installer_bytes(300 * 1024), "/Orvi-Setup.bin", std::string(64, '0'));
    check();
    EXPECT_EQ(failure(), "File cập nhật tải về bị sai (SHA-256 không khớp)");
    EXPECT_FALSE(fs::exists(downloads / "Orvi-Setup-0.2.0.part"));
    EXPECT_FALSE(fs::exists(downloads / "Orvi-Setup-0.2.0.run"));
}

TEST_F(UpdateChecker, AServerThatStallsFails) {
    // The host goes quiet for longer than the stall limit of two seconds set in the fixture.
    serve_installer(installer_bytes(300 * 1024), "/stall/Orvi-Setup.bin");
    check();
    EXPECT_TRUE(std::holds_alternative<Failed>(status()));
    EXPECT_NE(failure().find("too slow"), std::string::npos) << failure();
    EXPECT_FALSE(fs::exists(downloads / "Orvi-Setup-0.2.0.run"));
}

TEST_F(UpdateChecker, CheckNowAfterUpToDateStartsANewCheckAtOnce) {
    host.put("latest.json", key.manifest("0.1.0", host.url("/x"), std::string(64, 'a'), ""));
    // The wait between checks is 100,000 ticks of 100 ms, close to three hours, so a second
    // request within 30 seconds can only come from check_requested. std::thread copies its
    // arguments; the test relies on the copy of shared reaching the same state. The closing 2 lets
    // the thread end after its second check, which join() needs.
    std::thread checker(update_checker_for_testing, shared, RepaintHandle(), source,
                        UpdateWaitsForTesting{.first = std::chrono::milliseconds(0),
                                              .tick = std::chrono::milliseconds(100),
                                              .ticks = 100'000},
                        2);
    ASSERT_TRUE(testing::wait_until([&] { return std::holds_alternative<UpToDate>(status()); },
                                    std::chrono::seconds(30)));
    EXPECT_EQ(host.requests("/latest.json"), 1);
    shared.lock()->check_requested = true;
    EXPECT_TRUE(
        testing::wait_until([&] { return host.requests("/latest.json") == 2; }, std::chrono::seconds(30)));
    // The flag is read after the join, when the loop can no longer change it.
    checker.join();
    EXPECT_FALSE(shared.lock()->check_requested);
}

TEST_F(UpdateChecker, ARequestWhileReadyIsUsedUpWithoutACheck) {
    // Neither a file nor an open handle stands behind this Ready; the loop has to leave the status
    // as it is without needing them.
    shared.lock()->status = Ready{"0.2.0", "", dir / "x.run", nullptr};
    // Twenty ticks of 50 ms make a wait of one second, which keeps the test short and still gives
    // the loop time to see the request.
    std::thread checker(update_checker_for_testing, shared, RepaintHandle(), source,
                        UpdateWaitsForTesting{.first = std::chrono::milliseconds(0),
                                              .tick = std::chrono::milliseconds(50),
                                              .ticks = 20},
                        2);
    shared.lock()->check_requested = true;
    checker.join();
    // A request left standing would set off a check later, once the status is no longer Ready.
    EXPECT_FALSE(shared.lock()->check_requested);
    EXPECT_EQ(host.requests("/latest.json"), 0);
    EXPECT_TRUE(std::holds_alternative<Ready>(status()));
}

TEST_F(UpdateChecker, ADownloadNeverRunsPastWhatWasAnnounced) {
    // 600 KiB in chunks with a Content-Length of half of it; the same 600 KiB again and again up
    // to 16 MiB without any length, against a ceiling of 1 MiB.
    source.limits.unannounced_body = 1024 * 1024;
    struct Case {
        std::string path, failure;
    };
    // The second text spells the ceiling of 1048576 bytes as 1 MB, so it changes together with
    // limits.unannounced_body.
    const Case cases[] = {
        {"/chunkedlength/Orvi-Setup.bin", "Máy chủ cập nhật gửi cả Transfer-Encoding lẫn Content-Length"},
        {"/long/Orvi-Setup.bin", "Bản cập nhật không báo độ dài và dài hơn 1 MB"},
    };
    for (const Case& c : cases) {
        statuses.clear();
        serve_installer(installer_bytes(600 * 1024), c.path);
        check();
        EXPECT_EQ(failure(), c.failure) << c.path;
        // 600 KiB counted against an announced 300 KiB would come to 200%.
        for (int p : percents())
            EXPECT_LE(p, 100) << c.path;
        EXPECT_FALSE(fs::exists(downloads / "Orvi-Setup-0.2.0.run")) << c.path;
        fs::path part = downloads / "Orvi-Setup-0.2.0.part";
        // Whether a part file is left behind is open; if there is one, it must not have grown past
        // the ceiling.
        if (fs::exists(part)) {
            EXPECT_LE(fs::file_size(part), 1024u * 1024) << c.path;
        }
    }
    // Chunks alone are a body like any other, without a length to count the percent by.
    statuses.clear();
    // No length is announced here either, but 600 KiB stays under the ceiling of 1 MiB, so the
    // download completes.
    serve_installer(installer_bytes(600 * 1024), "/chunked/Orvi-Setup.bin");
    check();
    EXPECT_TRUE(std::holds_alternative<Ready>(status())) << failure();
    EXPECT_EQ(percents(), std::vector<int>{0});
}

TEST_F(UpdateChecker, AManifestIsCappedAndItsNotesAreCutOnce) {
    std::string bytes = installer_bytes(1000);
    // Adds whole phrases of 28 bytes, so the text may run a little past size but never ends inside
    // a character: 51200 asked for gives 1829 phrases, 51212 bytes.
    auto notes_of = [](std::size_t size) {
        std::string notes;
        while (notes.size() < size)
            notes += "Sửa lỗi và nhanh hơn. ";
        return notes;
    };
    auto manifest_with_notes = [&](std::size_t size) {
        return key.manifest("0.2.0", host.url("/Orvi-Setup.bin"), testing::sha256_hex(bytes), notes_of(size));
    };
    host.put("Orvi-Setup.bin", bytes);
    // Notes are not signed: a genuine manifest can come back with any amount of them.
    host.put("latest.json", manifest_with_notes(100 * 1024 * 1024));
    check();
    EXPECT_EQ(failure(), "Tệp mô tả bản cập nhật dài hơn 64 KB");
    EXPECT_EQ(host.requests("/Orvi-Setup.bin"), 0);

    // Large notes that still leave the whole manifest under its limit of 64 KB.
    host.put("latest.json", manifest_with_notes(50 * 1024));
    check();
    auto s = status();
    auto* ready = std::get_if<Ready>(&s);
    ASSERT_NE(ready, nullptr) << failure();
    // Comparing with one cut of the full text shows that the notes were not shortened a second
    // time on the way.
    EXPECT_EQ(ready->notes, ellipsize(notes_of(50 * 1024), 160));
    // 160 characters and the ellipsis, counted after decoding because the accented letters take
    // two or three bytes each.
    EXPECT_LE(decode_utf8(ready->notes).size(), 161u);
}

TEST_F(UpdateChecker, AVersionThatIsNotAVersionIsRefusedBeforeAnyDownload) {
    std::string bytes = installer_bytes(1000);
    host.put("Orvi-Setup.bin", bytes);
    // With a folder of the same start in the way, "/.." would climb out of the downloads.
    fs::create_directories(downloads / "Orvi-Setup-1.0");
    // All of these read as newer than the running version, as they start with 1 or 2; otherwise
    // they would end as UpToDate and never reach this rule. The second needs its length given,
    // since the literal would stop at the NUL. The last is 65 characters long.
    const std::string refused[] = {
        "1.0/../../escape",          std::string("1.0\0x", 5), "1.0\\x", "1.0 beta", "2.0:x", "2.0é",
        "1." + std::string(63, '1'),
    };
    for (const std::string& version : refused) {
        host.put("latest.json",
                 key.manifest(version, host.url("/Orvi-Setup.bin"), testing::sha256_hex(bytes), ""));
        check();
        EXPECT_EQ(failure(), "Số phiên bản của bản cập nhật không hợp lệ") << version;
    }
    EXPECT_EQ(host.requests("/Orvi-Setup.bin"), 0);
    // Where the first version would lead: from OrviUpdate/Orvi-Setup-1.0, one ".." gives
    // OrviUpdate and the next gives dir.
    EXPECT_FALSE(fs::exists(dir / "escape.run"));

    // Dots, hyphens and plus signs are allowed, and the version goes into the file name unchanged.
    host.put("latest.json",
             key.manifest("1.0.0-rc.1+build.5", host.url("/Orvi-Setup.bin"), testing::sha256_hex(bytes), ""));
    check();
    EXPECT_TRUE(std::holds_alternative<Ready>(status())) << failure();
    EXPECT_TRUE(fs::is_regular_file(downloads / "Orvi-Setup-1.0.0-rc.1+build.5.run"));
}

TEST_F(UpdateChecker, OnlyARegularFileIsReusedAndWhatWasHashedIsStarted) {
    // The installer's right bytes outside, behind a link where the download would go: not reused,
    // downloaded again, and the link replaced by the file (the outside one untouched).
    fs::path record = dir / "ran.txt";
    // The word is written to a .tmp file and moved into place, so a test that waits for record to
    // exist never reads it half written.
    auto script = [&](const std::string& word) {
        return "#!/bin/sh\necho " + word + " > '" + record.string() + ".tmp'\nmv '" + record.string() +
               ".tmp' '" + record.string() + "'\n";
    };
    std::string bytes = script("hashed");
    serve_installer(bytes, "/Orvi-Setup.bin");
    fs::create_directories(downloads);
    // The content matches the signed digest, so only the link itself can be the reason for a new
    // download.
    testing::write_file(dir / "outside.run", bytes);
    fs::create_symlink(dir / "outside.run", downloads / "Orvi-Setup-0.2.0.run");
    check();
    EXPECT_TRUE(std::holds_alternative<Ready>(status())) << failure();
    EXPECT_EQ(host.requests("/Orvi-Setup.bin"), 1);
    EXPECT_FALSE(fs::is_symlink(downloads / "Orvi-Setup-0.2.0.run"));
    EXPECT_EQ(testing::read_file(dir / "outside.run"), bytes);

    // A FIFO there: the check does not wait for a writer.
    fs::remove(downloads / "Orvi-Setup-0.2.0.run");
    ASSERT_EQ(::mkfifo((downloads / "Orvi-Setup-0.2.0.run").c_str(), 0600), 0);
    shared.lock()->status = UpToDate{};
    std::atomic<bool> done = false;
    // Opening a FIFO for reading can block until a writer appears, so the check runs on its own
    // thread and the test waits for it with a time limit.
    std::thread checker([&] {
        check();
        done = true;
    });
    bool finished = testing::wait_until([&] { return done.load(); }, std::chrono::seconds(30));
    if (!finished) // a checker blocked on the FIFO: give it a writer so that the test can end
        ::close(::open((downloads / "Orvi-Setup-0.2.0.run").c_str(), O_WRONLY));
    checker.join();
    EXPECT_TRUE(finished) << "the check waited on a FIFO";
    EXPECT_TRUE(std::holds_alternative<Ready>(status())) << failure();
    // symlink_status does not follow links, so this is about the entry itself.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(downloads / "Orvi-Setup-0.2.0.run")));

    // Another file put in its place after the check: the one that was hashed is what starts.
    testing::write_file(dir / "other.run", script("swapped"));
    // The rename gives the name to another file, while the one held open by the Ready status stays
    // what was hashed. Starting by path would write "swapped".
    fs::rename(dir / "other.run", downloads / "Orvi-Setup-0.2.0.run");
    ASSERT_TRUE(start_installer(shared));
    ASSERT_TRUE(testing::wait_until([&] { return fs::exists(record); }, std::chrono::seconds(30)));
    EXPECT_EQ(testing::read_file(record), "hashed\n");
}

TEST(StartInstaller, StartsTheReadyInstallerWithItsSwitches) {
    Shared<UpdateShared> shared;
    // With no Ready status there is nothing to start, and the call returns an error.
    EXPECT_EQ(start_installer(shared).error(), "Chưa có bản cập nhật");

    TempDir dir;
    fs::path installer = dir / "Orvi-Setup-0.2.0.run";
    fs::path args = dir / "args";
    // Writes one argument per line, so the comparison at the end checks the switches and their
    // order; the move makes the file appear complete.
    testing::write_file(installer, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args.string() + ".tmp'\nmv '" +
                                       args.string() + ".tmp' '" + args.string() + "'\n");
    fs::permissions(installer,
                    fs::perms::owner_read | fs::perms::owner_write); // made executable by the start
    auto file = sys::InstallerFile::open(installer);
    ASSERT_TRUE(file) << file.error();
    // The open file is held by a shared pointer, so copies of the status refer to the same one.
    shared.lock()->status =
        Ready{"0.2.0", "", installer, std::make_shared<const sys::InstallerFile>(std::move(*file))};
    ASSERT_TRUE(start_installer(shared));
    EXPECT_TRUE(std::holds_alternative<Installing>(shared.lock()->status));
    ASSERT_TRUE(testing::wait_until([&] { return fs::exists(args); }, std::chrono::seconds(30)));
    EXPECT_EQ(testing::read_file(args),
              "/VERYSILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n/CURRENTUSER\n/RELAUNCH=1\n");
}

} // namespace
} // namespace orvi
