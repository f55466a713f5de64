// The checker against the loopback update host, with a key of the tests' own.

#include "update/update_checker.h"

#include "support/scoped_env.h"
#include "update/update_test_host.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using namespace update_state;
using testing::TempDir;

std::string installer_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    return bytes;
}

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
            statuses.push_back(shared.lock()->status);
        });
    }

    // A newer version served by the host, signed for its digest.
    void serve_installer(const std::string& bytes, const std::string& url_path, std::string sha256 = {}) {
        host.put("Orvi-Setup.bin", bytes);
        if (sha256.empty())
            sha256 = testing::sha256_hex(bytes);
        host.put("latest.json", key.manifest("0.2.0", host.url(url_path), sha256, "Sửa lỗi và nhanh hơn"));
    }

    void check() { check_for_update(shared, ctx, source); }
    UpdateStatus status() { return shared.lock()->status; }
    std::vector<int> percents() {
        std::vector<int> p;
        for (const auto& s : statuses)
            if (auto* d = std::get_if<Downloading>(&s)) {
                EXPECT_EQ(d->version, "0.2.0");
                p.push_back(d->percent);
            }
        return p;
    }
    std::string failure() {
        auto s = status();
        auto* f = std::get_if<Failed>(&s);
        return f ? f->message : "(not failed)";
    }

    testing::TestKey key;
    testing::UpdateHost host;
    TempDir dir;
    fs::path downloads = dir / "OrviUpdate";
    Shared<UpdateShared> shared;
    RepaintHandle ctx;
    std::vector<UpdateStatus> statuses;
    UpdateSource source;
};

TEST_F(UpdateChecker, AManifestThatIsNotNewerIsUpToDate) {
    for (const char* version : {"0.1.0", "v0.1", "0.0.9", ""}) {
        host.put("latest.json", key.manifest(version, host.url("/x"), std::string(64, 'a'), ""));
        check();
        EXPECT_TRUE(std::holds_alternative<UpToDate>(status())) << version << ": " << failure();
    }
    host.put("latest.json", "[1, 2, 3]");
    check();
    EXPECT_TRUE(std::holds_alternative<UpToDate>(status())) << "a JSON array has every member empty";
    EXPECT_TRUE(std::holds_alternative<Checking>(statuses.front()));
    EXPECT_EQ(host.requests("/x"), 0);
}

TEST_F(UpdateChecker, ANewerSignedVersionDownloadsWithPercentsAndIsReadyThenReused) {
    std::string bytes = installer_bytes(600 * 1024);
    serve_installer(bytes, "/Orvi-Setup.bin");
    check();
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
    statuses.clear();
    check();
    EXPECT_TRUE(std::holds_alternative<Ready>(status())) << failure();
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Checking>(statuses[0]));
    EXPECT_EQ(host.requests("/Orvi-Setup.bin"), 1);
}

TEST_F(UpdateChecker, AnUpperCaseDigestVerifiesAndDownloadsTheSame) {
    std::string bytes = installer_bytes(1000);
    std::string upper = testing::sha256_hex(bytes);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    serve_installer(bytes, "/Orvi-Setup.bin", upper);
    check();
    EXPECT_TRUE(std::holds_alternative<Ready>(status())) << failure();
}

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
    EXPECT_EQ(host.requests("/Orvi-Setup.bin"), 0);
}

TEST_F(UpdateChecker, AnHttpDownloadNeedsTheUpdateUrlVariable) {
    serve_installer(installer_bytes(100), "/Orvi-Setup.bin");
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
    EXPECT_EQ(built_in.public_key.size(), 43u);

    env.set("ORVI_UPDATE_URL", host.url("/latest.json"));
    UpdateSource from_env = update_source_from_environment();
    EXPECT_TRUE(from_env.any_download_address);
    EXPECT_EQ(from_env.manifest_url, host.url("/latest.json"));

    env.set("ORVI_UPDATE_URL", "\xff\xfe");
    UpdateSource invalid = update_source_from_environment();
    EXPECT_TRUE(invalid.any_download_address) << "present with any value";
    EXPECT_EQ(invalid.manifest_url, built_in.manifest_url);
}

TEST_F(UpdateChecker, ADigestMismatchRemovesThePartFile) {
    serve_installer(installer_bytes(300 * 1024), "/Orvi-Setup.bin", std::string(64, '0'));
    check();
    EXPECT_EQ(failure(), "File cập nhật tải về bị sai (SHA-256 không khớp)");
    EXPECT_FALSE(fs::exists(downloads / "Orvi-Setup-0.2.0.part"));
    EXPECT_FALSE(fs::exists(downloads / "Orvi-Setup-0.2.0.run"));
}

TEST_F(UpdateChecker, AServerThatStallsFails) {
    serve_installer(installer_bytes(300 * 1024), "/stall/Orvi-Setup.bin");
    check();
    EXPECT_TRUE(std::holds_alternative<Failed>(status()));
    EXPECT_NE(failure().find("too slow"), std::string::npos) << failure();
    EXPECT_FALSE(fs::exists(downloads / "Orvi-Setup-0.2.0.run"));
}

TEST_F(UpdateChecker, CheckNowAfterUpToDateStartsANewCheckAtOnce) {
    host.put("latest.json", key.manifest("0.1.0", host.url("/x"), std::string(64, 'a'), ""));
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
    checker.join();
    EXPECT_FALSE(shared.lock()->check_requested);
}

TEST_F(UpdateChecker, ARequestWhileReadyIsUsedUpWithoutACheck) {
    shared.lock()->status = Ready{"0.2.0", "", dir / "x.run"};
    std::thread checker(update_checker_for_testing, shared, RepaintHandle(), source,
                        UpdateWaitsForTesting{.first = std::chrono::milliseconds(0),
                                              .tick = std::chrono::milliseconds(50),
                                              .ticks = 20},
                        2);
    shared.lock()->check_requested = true;
    checker.join();
    EXPECT_FALSE(shared.lock()->check_requested);
    EXPECT_EQ(host.requests("/latest.json"), 0);
    EXPECT_TRUE(std::holds_alternative<Ready>(status()));
}

TEST(StartInstaller, StartsTheReadyInstallerWithItsSwitches) {
    Shared<UpdateShared> shared;
    EXPECT_EQ(start_installer(shared).error(), "Chưa có bản cập nhật");

    TempDir dir;
    shared.lock()->status = Ready{"0.2.0", "", dir / "missing.run"};
    EXPECT_FALSE(start_installer(shared));
    EXPECT_TRUE(std::holds_alternative<Ready>(shared.lock()->status)) << "a failed start stays Ready";

    fs::path installer = dir / "Orvi-Setup-0.2.0.run";
    testing::write_file(
        installer, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\"\nmv \"$0.args.tmp\" \"$0.args\"\n");
    fs::permissions(installer,
                    fs::perms::owner_read | fs::perms::owner_write); // made executable by the start
    shared.lock()->status = Ready{"0.2.0", "", installer};
    ASSERT_TRUE(start_installer(shared));
    EXPECT_TRUE(std::holds_alternative<Installing>(shared.lock()->status));
    fs::path args = installer;
    args += ".args";
    ASSERT_TRUE(testing::wait_until([&] { return fs::exists(args); }, std::chrono::seconds(30)));
    EXPECT_EQ(testing::read_file(args),
              "/VERYSILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n/CURRENTUSER\n/RELAUNCH=1\n");
}

} // namespace
} // namespace orvi
