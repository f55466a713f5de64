// A release end to end as the README describes it: a build at 0.2.0 packed by make-installer.sh,
// signed by sign-update and served from a loopback update host is installed by a running 0.1.0
// island with one click; the island the installer starts again is 0.2.0, finds itself up to date
// and installs nothing more. Both builds carry the public half of update_test_key.pem.

#include "program_harness.h"

namespace orvi::testing {
namespace {

namespace fs = std::filesystem;

class ReleaseProgram : public IslandProgram {};

// How many pixels of the picture are of a kind, and the centre of them.
struct Patch {
    long count = 0;
    int x = 0, y = 0;
};
template <class Kind> Patch patch_of(const WindowPicture& picture, Kind kind) {
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            if (kind(picture.at(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    if (n == 0)
        return {};
    return {n, static_cast<int>(sx / n), static_cast<int>(sy / n)};
}

// The fill (41,121,255) of the "Cập nhật ngay" button.
bool update_button_fill(Rgb c) {
    return std::abs(c.r - 41) <= 6 && std::abs(c.g - 121) <= 6 && std::abs(c.b - 255) <= 6;
}
// The green (60,210,130) of "Đã là bản mới nhất", which small text reaches only blended with the
// card behind it: green well above red and blue. Nothing else on a tools tab without document
// jobs is green.
bool up_to_date_text(Rgb c) {
    return c.g > c.r + 60 && c.g > c.b + 30;
}

TEST_F(ReleaseProgram, ANewReleaseInstallsOnceAndTheRelaunchedIslandIsUpToDate) {
    if (!have_program("makeself"))
        GTEST_SKIP() << "makeself is not installed";
    ASSERT_EQ(run({ORVI_UPDATE_PROGRAM, "--version"}).out, "orvi 0.1.0\n");

    TempDir served;
    auto made = run({"sh", ORVI_MAKE_INSTALLER, "0.2.0", ORVI_NEXT_PROGRAM, served.path().string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const std::string base = "http://127.0.0.1:8765";
    auto signed_ = run({ORVI_SIGN_UPDATE, "--key", ORVI_UPDATE_TEST_KEY, "--installer",
                        (served / "Orvi-Setup-0.2.0.run").string(), "--version", "0.2.0", "--url",
                        base + "/Orvi-Setup-0.2.0.run", "--out", (served / "latest.json").string()});
    ASSERT_EQ(signed_.exit_code, 0) << signed_.err;

    // The host and both islands share namespaces of their own: a network with only a loopback
    // device (so the port is fixed and nothing leaves the machine), and a process namespace, so
    // that the island the installer starts in a session of its own still ends with the test.
    std::vector<std::string> command =
        without_network({"sh", "-c",
                         "ip link set lo up; /usr/bin/python3 -u '" + std::string(ORVI_UPDATE_HOST_SCRIPT) +
                             "' '" + served.path().string() + "' 8765 > '" + (served / "host.log").string() +
                             "' 2>&1 & '" + ORVI_UPDATE_PROGRAM + "'; wait"});
    command.insert(command.begin() + 1, {"--pid", "--fork", "--kill-child"});
    island = std::make_unique<ChildProcess>(
        command, env({{"ORVI_UPDATE_URL", base + "/latest.json"}, {"ORVI_TAB", "5"}}));
    ASSERT_NE(wait_for_island_window(x, scaled(20s)), 0u) << island->err();

    // The check starts 15 s after the start; then the installer is fetched and verified.
    fs::path downloaded = home / "cache" / "OrviUpdate" / "Orvi-Setup-0.2.0.run";
    ASSERT_TRUE(wait_until([&] { return fs::exists(downloaded); }, scaled(90s))) << island->err();
    Patch button;
    ASSERT_TRUE(wait_until(
        [&] {
            auto picture = picture_window(env(), artefact_path("release-ready.png"));
            button = picture ? patch_of(*picture, update_button_fill) : Patch{};
            return button.count >= 100;
        },
        scaled(30s)))
        << "no \"Cập nhật ngay\" button on the tools tab";
    click_at(window_left + button.x, button.y);

    // The island closes, the installer puts 0.2.0 in ~/.local/bin and starts it.
    ASSERT_TRUE(wait_until([&] { return x.windows_named("Orvi Island").empty(); }, scaled(30s)));
    fs::path installed = home / ".local" / "bin" / "orvi";
    ASSERT_TRUE(wait_until([&] { return fs::exists(installed); }, scaled(60s))) << "nothing was installed";
    EXPECT_EQ(run({installed.string(), "--version"}).out, "orvi 0.2.0\n");
    ASSERT_NE(wait_for_island_window(x, scaled(60s)), 0u) << "the installer did not start the island again";

    // Its own check finds 0.2.0 no newer than itself: "Đã là bản mới nhất", and no button.
    Patch up_to_date;
    EXPECT_TRUE(wait_until(
        [&] {
            auto picture = picture_window(env(), artefact_path("release-relaunched.png"));
            if (!picture)
                return false;
            up_to_date = patch_of(*picture, up_to_date_text);
            button = patch_of(*picture, update_button_fill);
            return up_to_date.count >= 50;
        },
        scaled(90s)))
        << "the relaunched island did not report itself up to date";
    EXPECT_LT(button.count, 100) << "the relaunched island offers the update again";

    std::string requests = read_file(served / "requests.log");
    auto count = [&](const std::string& line) {
        long n = 0;
        for (std::size_t at = 0; (at = requests.find(line + "\n", at)) != std::string::npos;
             at += line.size())
            ++n;
        return n;
    };
    EXPECT_EQ(count("/latest.json"), 2) << requests;
    EXPECT_EQ(count("/Orvi-Setup-0.2.0.run"), 1) << requests;
}

} // namespace
} // namespace orvi::testing
