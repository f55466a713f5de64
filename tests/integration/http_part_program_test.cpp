// The program's HTTP part: a program linked as the island is (its share jobs and update check
// replaced by those that load orvi-http.so) maps no libcurl until a job needs it, and then runs the
// jobs and the check in the part.

#include "program/http_part/http_part.h"
#include "share/share_jobs.h"
#include "share/share_server_fixture.h"
#include "support/temp_dir.h"
#include "update/update_test_host.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace orvi::testing {
namespace {

namespace fs = std::filesystem;
using namespace update_state;

std::string mapped_files() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream all;
    all << maps.rdbuf();
    return all.str();
}

std::string error_text(const ShareStatus& status) {
    auto* error = std::get_if<ShareError>(&status);
    return error ? error->message : std::string("(no error)");
}

TEST(HttpPart, LibcurlIsMappedOnlyOnceAShareJobRunsAndTheJobsRunInThePart) {
    for (const char* library : {"orvi-http.so", "libcurl"})
        ASSERT_EQ(mapped_files().find(library), std::string::npos) << library << " is mapped before any job";

    ShareTestServer server;
    ASSERT_TRUE(server.up()) << server.stderr_text();
    Shared<ShareState> share;
    RepaintHandle ctx;

    share_check_server(server.base(), share_test_token, share, ctx);
    ShareState checked = share.snapshot();
    ASSERT_TRUE(checked.connected) << error_text(checked.status);
    EXPECT_EQ(checked.server_info, "Mỗi file tối đa 64.0 MB");

    std::string after = mapped_files();
    for (const char* library : {"orvi-http.so", "libcurl"})
        EXPECT_NE(after.find(library), std::string::npos) << library << " is not mapped after the job";

    // A file there and back, by its link, through the part's upload and download.
    TempDir dir;
    write_file(dir / "ghi chú.txt", "Xin chào từ đảo Orvi");
    share_upload(server.base(), share_test_token, {dir / "ghi chú.txt"}, false, share, ctx);
    ShareStatus sent = share.snapshot().status;
    ASSERT_TRUE(std::holds_alternative<ShareSent>(sent)) << error_text(sent);
    fs::create_directories(dir / "nhận");
    share_download(std::get<ShareSent>(sent).link, server.base(), dir / "nhận", share, ctx);
    ShareState received = share.snapshot();
    ASSERT_TRUE(std::holds_alternative<ShareReceived>(received.status)) << error_text(received.status);
    EXPECT_TRUE(received.notify);
    EXPECT_EQ(read_file(dir / "nhận" / "ghi chú.txt"), "Xin chào từ đảo Orvi");

    // A failure inside the part comes back as the job's own.
    share_check_server(server.base(), "sai", share, ctx);
    EXPECT_EQ(error_text(share.snapshot().status), "Máy chủ chạy, nhưng mã truy cập không đúng");
}

// The checker's loop stays in the program; each check runs in the part.
TEST(HttpPart, TheUpdateChecksRunInThePart) {
    ASSERT_EQ(mapped_files().find("libcurl"), std::string::npos) << "libcurl is mapped before any check";
    TestKey key;
    UpdateHost host;
    TempDir dir;
    UpdateSource source;
    source.manifest_url = host.url("/latest.json");
    source.public_key = key.public_text();
    source.any_download_address = true;
    source.download_dir = [&]() -> std::expected<fs::path, std::string> { return dir.path(); };
    Shared<UpdateShared> shared;
    constexpr UpdateWaitsForTesting no_waits{std::chrono::milliseconds(0), std::chrono::milliseconds(1), 1};

    update_checker_for_testing(shared, RepaintHandle(), source, no_waits, 1);
    auto* failed = std::get_if<Failed>(&shared.lock()->status);
    ASSERT_NE(failed, nullptr) << "no manifest served, yet the check did not fail";
    EXPECT_EQ(failed->message.find("orvi-http.so"), std::string::npos) << failed->message;

    host.put("latest.json", key.manifest("0.0.1", host.url("/Orvi-Setup.bin"), sha256_hex("x"), "Cũ hơn"));
    update_checker_for_testing(shared, RepaintHandle(), source, no_waits, 2);
    EXPECT_TRUE(std::holds_alternative<UpToDate>(shared.lock()->status));
    EXPECT_EQ(host.requests("/latest.json"), 3);
    EXPECT_NE(mapped_files().find("orvi-http.so"), std::string::npos) << "the checks did not load the part";
}

} // namespace
} // namespace orvi::testing
