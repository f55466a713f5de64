// The whole program finds a signed newer version on a loopback update host, shows it ready on the
// tools tab, and on a click of "Cập nhật ngay" starts the installer and closes. This build of the
// program carries the public half of tests/integration/update_test_key.pem.

#include "program_harness.h"

namespace orvi::testing {
namespace {

namespace fs = std::filesystem;

class UpdateProgram : public IslandProgram {};

// The centre of the largest patch of the "Cập nhật ngay" button's fill (41,121,255), in window pixels.
std::optional<std::pair<int, int>> update_button_centre(const WindowPicture& picture) {
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            Rgb c = picture.at(x, y);
            if (std::abs(c.r - 41) <= 6 && std::abs(c.g - 121) <= 6 && std::abs(c.b - 255) <= 6) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    if (n < 100)
        return std::nullopt;
    return std::make_pair(static_cast<int>(sx / n), static_cast<int>(sy / n));
}

TEST_F(UpdateProgram, AReadyUpdateIsInstalledWithOneClickAndTheIslandCloses) {
    TempDir served;
    // The stand-in installer: records its arguments where the test can read them.
    fs::path record = home / "installer-args.txt";
    std::string installer = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record.string() + ".tmp\"\nmv \"" +
                            record.string() + ".tmp\" \"" + record.string() + "\"\n";
    write_file(served / "Orvi-Setup-0.2.0.run", installer);

    // The island and the host share a network namespace of their own with only a loopback device,
    // so the host's port is fixed and nothing reaches any other network.
    const std::string base = "http://127.0.0.1:8765";
    auto signed_ = run({ORVI_SIGN_UPDATE, "--key", ORVI_UPDATE_TEST_KEY, "--installer",
                        (served / "Orvi-Setup-0.2.0.run").string(), "--version", "0.2.0", "--url",
                        base + "/Orvi-Setup-0.2.0.run", "--notes", "Bản thử nghiệm", "--out",
                        (served / "latest.json").string()});
    ASSERT_EQ(signed_.exit_code, 0) << signed_.err;
    // The host ends with the island (its parent once sh has made way for the island).
    std::string script = "ip link set lo up; setpriv --pdeathsig KILL /usr/bin/python3 -u '" +
                         std::string(ORVI_UPDATE_HOST_SCRIPT) + "' '" + served.path().string() +
                         "' 8765 > '" + (served / "host.log").string() + "' 2>&1 & exec '" +
                         ORVI_UPDATE_PROGRAM + "'";
    island = std::make_unique<ChildProcess>(without_network({"sh", "-c", script}),
                                            env({{"ORVI_UPDATE_URL", base + "/latest.json"}, {"ORVI_TAB", "5"}}));
    ASSERT_TRUE(wait_until([&] { return x.windows_named("Orvi Island").size() == 1; }, 20s)) << island->err();

    // The check starts 15 s after the start; then the installer is fetched and verified.
    fs::path downloaded = home / "cache" / "OrviUpdate" / "Orvi-Setup-0.2.0.run";
    ASSERT_TRUE(wait_until([&] { return fs::exists(downloaded); }, 90s)) << island->err();

    std::optional<std::pair<int, int>> button;
    ASSERT_TRUE(wait_until(
        [&] {
            auto picture = picture_window(env(), fs::path(ORVI_ARTEFACTS) / "update-ready.png");
            if (picture)
                button = update_button_centre(*picture);
            return button.has_value();
        },
        30s))
        << "no \"Cập nhật ngay\" button on the tools tab";
    click_at(window_left + button->first, button->second);

    ASSERT_TRUE(wait_until([&] { return fs::exists(record); }, 30s)) << "the installer did not start";
    EXPECT_EQ(read_file(record), "/VERYSILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n/CURRENTUSER\n/RELAUNCH=1\n");
    EXPECT_TRUE(island->wait_for(30s).has_value()) << "the island did not exit";
    EXPECT_TRUE(x.windows_named("Orvi Island").empty());
}

} // namespace
} // namespace orvi::testing
