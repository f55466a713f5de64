// The release side end to end: an installer made by packaging/make-installer.sh and signed by
// sign-update is found by the checker, verified, started, installs under ~/.local and relaunches.

#include "update/update_checker.h"

#include "support/process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "update/update_test_host.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace orvi {
namespace {

namespace fs = std::filesystem;
using namespace update_state;

TEST(Release, ASignedInstallerIsVerifiedStartedInstalledAndRelaunched) {
    if (!testing::have_program("makeself"))
        GTEST_SKIP() << "makeself is not installed";
    testing::TempDir dir;
    testing::UpdateHost host;

    // The program of the release: a stand-in that notes that it ran.
    fs::path program = dir / "build" / "orvi";
    // The version query exits before the marker line, so only a real start of the program writes
    // the file the test waits for.
    testing::write_file(program, "#!/bin/sh\n[ \"$1\" = --version ] && { echo 'orvi 0.2.0'; exit 0; }\n"
                                 "echo relaunched > \"$HOME/relaunched\"\n");
    // The script must be executable, as making the installer runs it with --version.
    fs::permissions(program, fs::perms::owner_all);
    // A program of another version is refused: installed, it would offer the release again.
    auto refused =
        testing::run({"sh", ORVI_MAKE_INSTALLER, "0.3.0", program.string(), (dir / "out").string()});
    EXPECT_NE(refused.exit_code, 0);
    EXPECT_NE(refused.err.find("is not a build of version 0.3.0 (its --version says \"orvi 0.2.0\")"),
              std::string::npos)
        << refused.err;
    // A refusal must not leave an installer behind that could be published by mistake.
    EXPECT_FALSE(fs::exists(dir / "out" / "Orvi-Setup-0.3.0.run"));
    auto made = testing::run({"sh", ORVI_MAKE_INSTALLER, "0.2.0", program.string(), (dir / "out").string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    fs::path installer = dir / "out" / "Orvi-Setup-0.2.0.run";
    ASSERT_TRUE(fs::exists(installer));

    // A fresh key pair for this run; the checker below is given its public half.
    auto key =
        testing::run({"openssl", "genpkey", "-algorithm", "ed25519", "-out", (dir / "key.pem").string()});
    ASSERT_EQ(key.exit_code, 0) << key.err;
    auto signed_ =
        testing::run({ORVI_SIGN_UPDATE, "--key", (dir / "key.pem").string(), "--installer",
                      installer.string(), "--version", "0.2.0", "--url", host.url("/Orvi-Setup-0.2.0.run"),
                      "--notes", "Bản thử", "--out", (dir / "latest.json").string()});
    ASSERT_EQ(signed_.exit_code, 0) << signed_.err;
    ASSERT_TRUE(signed_.out.starts_with("public key "));
    // The prefix "public key " is 11 characters long, and 43 characters hold the 32 bytes of an
    // Ed25519 key in Base64 without padding.
    std::string public_key = signed_.out.substr(11, 43);
    auto manifest = nlohmann::json::parse(testing::read_file(dir / "latest.json"));
    // The hash is recomputed here from the installer's bytes, independently of the signing tool.
    EXPECT_EQ(manifest["sha256"], testing::sha256_hex(testing::read_file(installer)));
    host.put("latest.json", testing::read_file(dir / "latest.json"));
    // This name has to match the path in the --url signed above, since the checker takes the
    // download address from the manifest.
    host.put("Orvi-Setup-0.2.0.run", testing::read_file(installer));

    testing::ScopedEnv env;
    fs::path home = dir / "home";
    fs::create_directories(home);
    // The installer and the relaunched program inherit this environment, so what they write under
    // the home directory stays in the temporary one.
    env.set("HOME", home.string());
    // Unset, so that the desktop entry goes to the default .local/share under HOME, where the last
    // check looks for it.
    env.set("XDG_DATA_HOME", std::nullopt);
    env.set("XDG_RUNTIME_DIR", home.string());
    UpdateSource source;
    source.manifest_url = host.url("/latest.json");
    source.public_key = public_key;
    source.any_download_address = true;
    source.download_dir = [&]() -> std::expected<fs::path, std::string> {
        fs::create_directories(dir / "OrviUpdate");
        return dir / "OrviUpdate";
    };
    Shared<UpdateShared> shared;
    check_for_update(shared, RepaintHandle(), source);
    // The status is read without waiting, so the check has to be finished when the call returns.
    // This is a copy, and the lock is released at the end of the statement; ready points into the
    // copy and start_installer is free to lock the shared state again.
    auto status = shared.lock()->status;
    auto* ready = std::get_if<Ready>(&status);
    ASSERT_NE(ready, nullptr) << (std::holds_alternative<Failed>(status) ? std::get<Failed>(status).message
                                                                         : "");
    EXPECT_EQ(ready->notes, "Bản thử");

    ASSERT_TRUE(start_installer(shared));
    // The installer runs as a process of its own, so its end is seen only through the marker that
    // the relaunched program writes.
    EXPECT_TRUE(
        testing::wait_until([&] { return fs::exists(home / "relaunched"); }, std::chrono::seconds(60)));
    // No further waiting here: the program and its desktop entry must be in place before the
    // relaunch.
    EXPECT_EQ(testing::read_file(home / ".local" / "bin" / "orvi"), testing::read_file(program));
    EXPECT_TRUE(fs::exists(home / ".local" / "share" / "applications" / "orvi.desktop"));
}

} // namespace
} // namespace orvi
