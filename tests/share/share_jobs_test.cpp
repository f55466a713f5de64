// The three jobs against the test share server on loopback.

#include "blob_fixture.h"
#include "share_server_fixture.h"

#include "share/share_files.h"
#include "share/share_jobs.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The server is shared by the whole suite, while the share state and the temporary folder are new
// for each test, because GoogleTest builds a fresh fixture object every time. The jobs are called
// directly on the test's thread, and the snapshot is read as soon as they return, so each must
// have published its result by then.
class ShareJobs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new testing::ShareTestServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // A fault set on the shared server would otherwise carry over into the next test, so it is
    // cleared both here and in TearDown. A server that did not start stops the test here, with its
    // stderr as the message.
    void SetUp() override {
        ASSERT_TRUE(server->up()) << server->stderr_text();
        server->clear_fault();
    }
    void TearDown() override {
        server->clear_fault();
        // The time-outs are not part of the fixture object, so a test that shortens them would
        // affect later ones without this reset.
        set_http_timeouts_for_testing({});
    }

    ShareStatus upload(std::vector<fs::path> paths, bool with_code = false,
                       std::string token = testing::share_test_token) {
        // Replaces the result of any earlier job, so a success or error in the snapshot below was
        // put there by this upload.
        share_status_set_busy(share, "Đang tải lên…");
        share_upload(server->base(), token, std::move(paths), with_code, share, ctx);
        EXPECT_TRUE(share.snapshot().notify);
        return share.snapshot().status;
    }
    ShareSent upload_ok(std::vector<fs::path> paths, bool with_code = false) {
        ShareStatus status = upload(std::move(paths), with_code);
        // Points into the local status, so the value is copied out before returning. The check is
        // an EXPECT because ASSERT macros cannot be used in a function that returns a value; after
        // a failure the test goes on with an empty ShareSent instead of a null pointer.
        auto* sent = std::get_if<ShareSent>(&status);
        EXPECT_NE(sent, nullptr) << (std::holds_alternative<ShareError>(status)
                                         ? std::get<ShareError>(status).message
                                         : std::string("not sent"));
        return sent ? *sent : ShareSent{};
    }
    // The input is either a full link or a six-digit code. A code names no server, which is why
    // the base address is passed as well.
    ShareStatus download(const std::string& input, const fs::path& folder) {
        share_status_set_busy(share, "Đang tải về…");
        share_download(input, server->base(), folder, share, ctx);
        EXPECT_TRUE(share.snapshot().notify);
        return share.snapshot().status;
    }
    // Any status other than ShareError, success included, gives the placeholder, so comparing it
    // with an expected message fails with readable text.
    std::string error_of(const ShareStatus& status) {
        auto* e = std::get_if<ShareError>(&status);
        return e ? e->message : std::string("(no error)");
    }

    static testing::ShareTestServer* server;
    Shared<ShareState> share;
    RepaintHandle ctx;
    TempDir dir;
};

testing::ShareTestServer* ShareJobs::server = nullptr;

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // Built from a range rather than a C string, so zero bytes in the data do not cut the file
    // short.
    testing::write_file(path, std::string(bytes.begin(), bytes.end()));
}

TEST_F(ShareJobs, SingleFilesRoundTripByLinkAndByCode) {
    // Empty, one byte, exactly 1 MiB, one byte more than that, and 20 MiB.
    const std::size_t sizes[] = {0, 1, 1'048'576, 1'048'577, 20u << 20};
    for (std::size_t n : sizes) {
        SCOPED_TRACE(n);
        auto data = testing::pattern_bytes(n, static_cast<std::uint32_t>(n + 1));
        fs::path file = dir / fmt::format("tệp {}.bin", n);
        write_bytes(file, data);
        // Odd sizes go by code and even ones by link: 1 and 1'048'577 use a code, while 0,
        // 1'048'576 and 20 MiB use the link.
        bool with_code = n % 2 == 1;
        ShareSent sent = upload_ok({file}, with_code);
        ASSERT_TRUE(sent.link.starts_with(server->base() + "/s/")) << sent.link;
        // The remaining time shrinks while the test runs; 23.9 hours allows six minutes for that.
        EXPECT_GT(sent.hours_left, 23.9);
        EXPECT_LE(sent.hours_left, 24.0);
        EXPECT_EQ(sent.code.has_value(), with_code);

        fs::path folder = dir / fmt::format("nhận {}", n);
        // A code such as 123456 is entered as " 123 456 ", so download has to accept spaces around
        // and inside it.
        std::string input =
            with_code ? " " + sent.code->substr(0, 3) + " " + sent.code->substr(3) + " " : sent.link;
        ShareStatus got = download(input, folder);
        ASSERT_TRUE(std::holds_alternative<ShareReceived>(got)) << error_of(got);
        EXPECT_EQ(std::get<ShareReceived>(got).saved_name, file.filename().string());
        EXPECT_EQ(testing::read_file(folder / file.filename()), std::string(data.begin(), data.end()));
        // The exact listing also shows that no temporary or partial file stays beside the result.
        EXPECT_EQ(testing::folder_names(folder), std::vector<std::string>{file.filename().string()});
    }
}

TEST_F(ShareJobs, FolderAndSeveralPathsGoAsOneArchive) {
    fs::path photos = dir / "Ảnh";
    fs::create_directories(photos / "Hè 2025");
    testing::write_file(photos / "một.jpg", "1");
    testing::write_file(photos / "Hè 2025" / "biển.png", std::string(5000, 'b'));
    // An empty folder gets no entry in the archive: the listing below has two lines, both for
    // files.
    fs::create_directories(photos / "trống");
    ShareSent one = upload_ok({photos});
    ShareStatus got = download(one.link, dir / "in1");
    ASSERT_TRUE(std::holds_alternative<ShareReceived>(got)) << error_of(got);
    EXPECT_EQ(std::get<ShareReceived>(got).saved_name, "Ảnh.zip");
    // Read back by Python's own ZIP reader: the names as UTF-8, the bytes as sent.
    auto listing = testing::run({"/usr/bin/python3", "-c",
                                 "import sys, zipfile\n"
                                 "z = zipfile.ZipFile(sys.argv[1])\n"
                                 "for n in sorted(z.namelist()): print(n, len(z.read(n)))",
                                 (dir / "in1" / "Ảnh.zip").string()});
    ASSERT_EQ(listing.exit_code, 0) << listing.err;
    EXPECT_EQ(listing.out, "Ảnh/Hè 2025/biển.png 5000\nẢnh/một.jpg 1\n");

    testing::write_file(dir / "báo cáo.pdf", "%PDF");
    // The archive is named after the first path and counts the others, so three paths give "và 2
    // mục". One of them is the ZIP downloaded above, which goes in like any other file.
    ShareSent three = upload_ok({dir / "báo cáo.pdf", photos, dir / "in1" / "Ảnh.zip"});
    got = download(three.link, dir / "in2");
    ASSERT_TRUE(std::holds_alternative<ShareReceived>(got)) << error_of(got);
    EXPECT_EQ(std::get<ShareReceived>(got).saved_name, "báo cáo.pdf và 2 mục.zip");
}

TEST_F(ShareJobs, ArchiveLimitIsCheckedBeforeAnythingIsRead) {
    std::size_t before = server->requests().size();
    fs::path big = dir / "big";
    fs::create_directories(big);
    // Sparse files: their lengths count, their bytes are never read.
    fs::resize_file((testing::write_file(big / "a", ""), big / "a"), multi_share_limit - 1000);
    // The comma operator creates the file first, as resize_file needs one that exists. The total
    // is (limit - 1000) + 1001, one byte over the limit.
    fs::resize_file((testing::write_file(big / "b", ""), big / "b"), 1001);
    ShareStatus status = upload({big});
    EXPECT_EQ(error_of(status),
              "Nhiều file/thư mục chỉ gửi được tối đa 300 MB; hãy nén trước hoặc gửi từng file");
    // Compares the server's request log from before and after: an archive over the limit must be
    // refused without a single request.
    EXPECT_EQ(server->requests().size(), before) << "nothing reached the server";

    fs::resize_file(big / "b", 1000); // exactly 300 MiB in total: sent
    ShareSent sent = upload_ok({big});
    EXPECT_FALSE(sent.link.empty());
}

TEST_F(ShareJobs, LinkModeNeverSendsTheKey) {
    fs::path file = dir / "bí mật.txt";
    testing::write_file(file, "nội dung");
    std::size_t before = server->requests().size();
    ShareSent sent = upload_ok({file}, false);
    // Checks the result by its position in the ShareStatus variant, so reordering the alternatives
    // would break this line.
    ASSERT_EQ(download(sent.link, dir / "in").index(), 3u);
    std::string key = sent.link.substr(sent.link.find('#') + 1);
    // Guards the search below. If the link had no '#', find would give npos, npos + 1 would wrap
    // to 0, and the whole link would be taken for the key.
    ASSERT_EQ(key.size(), 43u);
    auto requests = server->requests();
    // One request for the upload and one for the download by link.
    ASSERT_EQ(requests.size(), before + 2);
    for (std::size_t i = before; i < requests.size(); ++i) {
        // The whole logged request is searched as text, so the key is found wherever it appears in
        // the log entry, not just in a header.
        std::string seen = requests[i].dump();
        EXPECT_EQ(seen.find(key), std::string::npos) << seen;
        EXPECT_EQ(seen.find("X-Orvi-Key"), std::string::npos);
    }
    // The upload's headers, in order; the downloads carry no access code.
    std::vector<std::string> names;
    for (const auto& h : requests[before]["headers"])
        names.push_back(h[0]);
    // A name that is missing gets the position names.size(). The chain of comparisons ends with
    // Content-Length below that size, so it proves both the order and that all three headers are
    // present.
    auto pos = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(pos("X-Orvi-Token"), pos("Content-Type"));
    EXPECT_LT(pos("Content-Type"), pos("Content-Length"));
    EXPECT_LT(pos("Content-Length"), static_cast<std::ptrdiff_t>(names.size()));
    // The upload states its length once and is not sent in chunks.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Transfer-Encoding"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Content-Length"), 1);
    EXPECT_EQ(requests[before + 1].dump().find("X-Orvi-Token"), std::string::npos);

    // The opposite case: with a code, the key does go to the server, in X-Orvi-Key. The quotes in
    // the searched text make it match the complete header value.
    ShareSent coded = upload_ok({file}, true);
    auto last = server->requests().back();
    EXPECT_NE(last.dump().find("\"X-Orvi-Key\",\"" + coded.link.substr(coded.link.find('#') + 1) + "\""),
              std::string::npos);
    ASSERT_TRUE(coded.code.has_value());
    EXPECT_TRUE(std::regex_match(*coded.code, std::regex("[0-9]{6}")));
}

TEST_F(ShareJobs, ServerCheck) {
    share_status_set_busy(share, "Đang kiểm tra máy chủ…");
    // The trailing slash is deliberate: the address must work with or without it.
    share_check_server(server->base() + "/", testing::share_test_token, share, ctx);
    ShareState state = share.snapshot();
    EXPECT_TRUE(state.connected);
    EXPECT_FALSE(state.notify);
    // A passed check turns the busy status back to idle and asks for no notification, whereas the
    // failed check below sets notify.
    EXPECT_EQ(state.status, ShareStatus{ShareIdle{}});
    EXPECT_EQ(state.server_info, "Mỗi file tối đa 64.0 MB");

    // Reset by hand, because the first check set it; the wrong token below must not set it again.
    share.lock()->connected = false;
    share_check_server(server->base(), "sai", share, ctx);
    state = share.snapshot();
    EXPECT_FALSE(state.connected);
    EXPECT_TRUE(state.notify);
    EXPECT_EQ(error_of(state.status), "Máy chủ chạy, nhưng mã truy cập không đúng");
    EXPECT_EQ(state.server_info, "Mỗi file tối đa 64.0 MB") << "kept from the passed check";
}

// The server's failures and what the user reads.
TEST_F(ShareJobs, ServerFaults) {
    fs::path file = dir / "a.txt";
    testing::write_file(file, std::string(3 * 1'048'576 + 5, 'q'));
    // Sent before any fault is set, and with a code, so the cases below can fetch the same intact
    // upload by link or by code.
    ShareSent good = upload_ok({file}, true);

    struct Case {
        nlohmann::json fault;
        std::string upload_text; // empty: the upload is not tried
        // "*" accepts any error text. Empty means the download is not tried, unless by_code is
        // set: then it is tried and any error will do, as in the not_json case.
        std::string download_text;
        bool by_code = false;
    };
    // The wrong_key case has to go by code, because a link carries its own key and would not use
    // one from the server.
    const Case cases[] = {
        {{{"fault", "error_json"}, {"message", "Hết chỗ lưu"}}, "Hết chỗ lưu", "Hết chỗ lưu"},
        {{{"fault", "error_plain"}}, "Máy chủ trả lỗi 503", "Máy chủ trả lỗi 503"},
        {{{"fault", "not_json"}}, "*", "", true},
        {{{"fault", "no_id"}}, "Máy chủ trả dữ liệu lạ", ""},
        {{{"fault", "wrong_key"}}, "", "Sai khoá hoặc file đã bị sửa đổi", true},
        {{{"fault", "cut_mid_record"}}, "", "*"},
        {{{"fault", "length_at_record"}, {"record", 2}}, "", "Sai khoá hoặc file đã bị sửa đổi"},
        {{{"fault", "append"}}, "", "Sai khoá hoặc file đã bị sửa đổi"},
        {{{"fault", "bad_magic"}}, "", "File không đúng định dạng Orvi"},
        {{{"fault", "chunked"}}, "", "Máy chủ không báo kích thước"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.dump());
        // The fault stays in force until it is replaced, so the upload and the download of one
        // case both meet it.
        server->set_fault(c.fault);
        if (!c.upload_text.empty()) {
            std::string text = error_of(upload({file}));
            if (c.upload_text == "*")
                EXPECT_FALSE(text.empty() || text == "(no error)") << text;
            else
                EXPECT_EQ(text, c.upload_text);
        }
        if (!c.download_text.empty() || c.by_code) {
            // All the cases share this folder, so a file left behind by one of them would also
            // show up in the checks of the later ones.
            fs::path folder = dir / "faults";
            std::string text = error_of(download(c.by_code ? *good.code : good.link, folder));
            if (c.download_text.empty() || c.download_text == "*")
                EXPECT_FALSE(text.empty() || text == "(no error)") << text;
            else
                EXPECT_EQ(text, c.download_text);
            EXPECT_TRUE(testing::folder_names(folder).empty()) << "a failed download leaves nothing";
        }
    }
    server->clear_fault();
    EXPECT_EQ(error_of(upload({file}, false, "sai mã")), "Sai mã truy cập");
    // The key is a real one and only the id is unknown, so the error can only be about the id.
    EXPECT_EQ(error_of(download(server->base() + "/s/khong-co#" + good.link.substr(good.link.find('#') + 1),
                                dir / "missing")),
              "Link đã hết hạn");
    EXPECT_EQ(error_of(download("000000", dir / "missing")), "Mã không đúng hoặc đã hết hạn");
    // The message is about the key and not about an expired link, so a malformed key is reported
    // ahead of an id the server does not know.
    EXPECT_EQ(error_of(download(server->base() + "/s/x#abc=", dir / "missing")), "Khoá giải mã không đúng");

    server->set_fault({{"fault", "expired"}});
    ShareSent expired = upload_ok({file});
    // An upload reported as already expired still counts as sent, with zero hours left rather than
    // a negative number.
    EXPECT_EQ(expired.hours_left, 0);
    EXPECT_FALSE(expired.code.has_value());
}

TEST_F(ShareJobs, TransportFailures) {
    fs::path file = dir / "a.txt";
    testing::write_file(file, "abc");
    // A port nobody listens on: the listener of a closed server.
    share_status_set_busy(share, "Đang tải lên…");
    share_upload("http://127.0.0.1:1", "t", {file}, false, share, ctx);
    EXPECT_EQ(error_of(share.snapshot().status), "Không kết nối được máy chủ: Connection Failed");
    // The key has the full 43 characters, so it passes the check on its form and connecting is
    // what fails. The base address can be empty because the link names its own server.
    share_download("http://127.0.0.1:1/s/x#" + std::string(43, 'A'), "", dir / "in", share, ctx);
    EXPECT_EQ(error_of(share.snapshot().status), "Không kết nối được máy chủ: Connection Failed");
    // The bracket is never closed, so the address cannot be parsed and the error is a different
    // one from a refused connection.
    share_check_server("http://[zz", "t", share, ctx);
    EXPECT_EQ(error_of(share.snapshot().status), "Không kết nối được máy chủ: Bad URL");

    // A server that stops answering: given up after the read time-out.
    set_http_timeouts_for_testing(
        {std::chrono::seconds(10), std::chrono::seconds(2), std::chrono::seconds(2)});
    // The server stalls for 8 seconds, well past the 2-second limits set above, so the job must
    // give up before an answer comes.
    server->set_fault({{"fault", "stall"}, {"seconds", 8}});
    share_check_server(server->base(), testing::share_test_token, share, ctx);
    EXPECT_EQ(error_of(share.snapshot().status), "Không kết nối được máy chủ: Network Error");
}

// A Content-Length far beyond the blob: no room is asked for that cannot be had, and the end of
// the stream is what the user reads.
TEST_F(ShareJobs, AnOverstatedLengthEndsWithTheReadError) {
    fs::path file = dir / "lớn.bin";
    testing::write_file(file, std::string(2 * 1'048'576 + 7, 'z'));
    ShareSent sent = upload_ok({file});
    // Claims 10^15 bytes for a file of about 2 MiB.
    server->set_fault({{"fault", "overclaim"}, {"length", 1'000'000'000'000'000}});
    fs::path folder = dir / "in";
    std::string text = error_of(download(sent.link, folder));
    // A "too large" message would mean that reserving disk space for the claimed length had
    // failed, hiding the real cause.
    EXPECT_EQ(text.find("too large"), std::string::npos) << text;
    EXPECT_NE(text.find("closed"), std::string::npos) << "the stream's own error: " << text;
    EXPECT_TRUE(testing::folder_names(folder).empty());
}

// The time-out counts from the last byte that moved, not from a speed averaged over seconds.
TEST_F(ShareJobs, AStallAfterBytesHaveFlowedIsGivenUpAfterTheIdleTime) {
    fs::path file = dir / "a.bin";
    testing::write_file(file, std::string(3 * 1'048'576, 'k'));
    ShareSent sent = upload_ok({file});
    set_http_timeouts_for_testing({std::chrono::seconds(10), std::chrono::seconds(2), std::chrono::seconds(2)});
    // About half of the 3 MiB file arrives before the server goes quiet for 20 seconds, so the
    // transfer is already moving when the stall begins.
    server->set_fault({{"fault", "stall_in_body"}, {"bytes", 1'500'000}, {"seconds", 20}});
    auto start = std::chrono::steady_clock::now();
    std::string text = error_of(download(sent.link, dir / "in"));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(text.find("no data moved for 2 seconds"), std::string::npos) << text;
    // libcurl's low-speed average gave up some six seconds after the limit.
    EXPECT_LT(seconds, 6.5);
    EXPECT_TRUE(testing::folder_names(dir / "in").empty());
}

// A line break in the access code would start a header of its own in the request.
TEST_F(ShareJobs, ControlCharactersNeverReachAHeader) {
    // Covers a complete CR LF with a header after it, a line feed alone, and a control character
    // that breaks no line.
    for (std::string token : {std::string(testing::share_test_token) + "\r\nX-Injected: yes",
                              std::string("a\nb"), std::string("a\x01b")}) {
        share_check_server(server->base(), token, share, ctx);
        EXPECT_EQ(error_of(share.snapshot().status), "Không kết nối được máy chủ: Bad Header");
        fs::path file = dir / "a.txt";
        testing::write_file(file, "abc");
        EXPECT_EQ(error_of(upload({file}, false, token)), "Không kết nối được máy chủ: Bad Header");
    }
    // Searches every request the server has logged, not just the latest one.
    EXPECT_EQ(server->requests().dump().find("X-Injected"), std::string::npos);
}

TEST(ShareFiles, ArchiveNamesAndCollection) {
    EXPECT_EQ(share_archive_name(std::vector<fs::path>{"/home/u/Ảnh"}), "Ảnh.zip");
    EXPECT_EQ(share_archive_name(std::vector<fs::path>{"/x/báo cáo.pdf", "/y", "/z"}),
              "báo cáo.pdf và 2 mục.zip");
    // The root path has no file name to build on, so a fixed name is used.
    EXPECT_EQ(share_archive_name(std::vector<fs::path>{"/"}), "Orvi.zip");

    TempDir dir;
    fs::create_directories(dir / "a" / "b");
    testing::write_file(dir / "a" / "b" / "c.txt", "c");
    fs::create_symlink(dir / "a", dir / "a" / "b" / "vòng"); // a link back up is not followed
    std::vector<ShareItem> items;
    collect_share_files(dir / "a", dir.path(), items);
    // Neither the two folders nor the symbolic link counts as an item; only the regular file does.
    ASSERT_EQ(items.size(), 1u);
    // Paths in the archive are relative to the base passed as the second argument, so they start
    // with the chosen folder's own name, "a".
    EXPECT_EQ(items[0].rel, "a/b/c.txt");
    EXPECT_EQ(items[0].full_path, dir / "a" / "b" / "c.txt");
    // Emptied so that items[0] below can only come from the second call.
    items.clear();
    // With an empty base the path is kept as it was given.
    collect_share_files("rel.txt", "", items);
    EXPECT_EQ(items[0].rel, "rel.txt");
}

} // namespace
} // namespace orvi
