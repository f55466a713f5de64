// The cloud share in the real program on a private X server, against the test share server run in
// the program's own network namespace: the server form, a check that passes and closes it, a
// dropped file uploaded for a link that lands on the clipboard, and that link downloaded back into
// the received-files folder.

#include "integration/program_harness.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

namespace orvi::testing {
namespace {

using nlohmann::json;

// Inside the program's private network namespace every port is free.
constexpr int server_port = 8787;
constexpr const char* server_token = "ma-thu-123";

struct Point {
    int x = 0, y = 0;
};

class ShareProgram : public IslandProgram {
protected:
    // Starts the test share server and then the island in one new network namespace.
    Window start_with_server() {
        // A new namespace's loopback device starts down. The server ends with the island (its
        // parent once sh has made way for the island).
        std::string script =
            std::string("ip link set lo up && setpriv --pdeathsig KILL /usr/bin/python3 \"$1\" ") +
            server_token + " 67108864 " + std::to_string(server_port) + " >\"$2\" 2>&1 & exec \"$0\"";
        std::vector<std::string> argv{
            "/bin/sh", "-c", script, ORVI_PROGRAM, ORVI_SHARE_SERVER_SCRIPT, (home / "server.log").string()};
        island = std::make_unique<ChildProcess>(without_network(argv), env({{"ORVI_TAB", "2"}}));
        // A sanitizer build on a busy machine starts slowly.
        Window window = wait_for_island_window(x, scaled(60s));
        EXPECT_TRUE(window != 0) << island->err();
        return window;
    }

    // The centre, in screen pixels, of the pixels of one colour below the top bar; none when the
    // colour is not on screen.
    std::optional<Point> find_color(Rgb color, const std::string& picture_name) {
        auto picture = picture_window(env(), artefact_path(picture_name));
        if (!picture)
            return std::nullopt;
        int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
        for (int py = 60; py < window_height; ++py)
            for (int px = 0; px < window_width; ++px) {
                Rgb c = picture->at(px, py);
                if (c.r == color.r && c.g == color.g && c.b == color.b) {
                    x0 = std::min(x0, px), x1 = std::max(x1, px);
                    y0 = std::min(y0, py), y1 = std::max(y1, py);
                }
            }
        if (x1 < 0)
            return std::nullopt;
        return Point{window_left + (x0 + x1) / 2, (y0 + y1) / 2};
    }

    // The share card sits below the LAN blocks of the send tab, past the visible part of the panel:
    // every look first turns the wheel down to the panel's bottom, since the card can still grow
    // after a turn.
    std::optional<Point> wait_for_color(Rgb color, const std::string& picture_name) {
        std::optional<Point> at;
        wait_until(
            [&] {
                turn_wheel(env(), Wheel::Down);
                return (at = find_color(color, picture_name)).has_value();
            },
            scaled(60s));
        return at;
    }

    // The lowest row of the share card (its fill, at a column that only its margin crosses there).
    int card_bottom(const std::string& picture_name) {
        auto picture = picture_window(env(), artefact_path(picture_name));
        if (!picture)
            return -1;
        for (int py = window_height - 1; py >= 60; --py) {
            Rgb c = picture->at(100, py);
            if (c.r == 20 && c.g == 24 && c.b == 36)
                return py;
        }
        return -1;
    }

    void type_ascii(const std::string& text) {
        auto typed = run({"xdotool", "type", "--delay", "30", text}, env());
        ASSERT_EQ(typed.exit_code, 0) << typed.err;
    }
    // Clicks into an empty text field and types into it.
    void enter_text(Point at, const std::string& text) {
        click_at(at.x, at.y);
        std::this_thread::sleep_for(200ms);
        type_ascii(text);
    }
    std::string clipboard_text() { return run({"xclip", "-o", "-selection", "clipboard"}, env(), 5s).out; }

    json saved() const {
        std::error_code ec;
        if (!std::filesystem::exists(data_file(), ec))
            return nullptr;
        return json::parse(read_file(data_file()), nullptr, false);
    }
};

constexpr Rgb filled_button{41, 121, 255};

TEST_F(ShareProgram, CheckUploadAndDownloadThroughTheSendTab) {
    if (!have_program("xclip") || !have_program("xdotool"))
        GTEST_SKIP() << "needs xclip and xdotool";
    // A saved file without a server: both fields of the form start empty, so typing fills them
    // (a held select-all can be missed by a slow frame).
    std::filesystem::create_directories(data_file().parent_path());
    write_file(data_file(), json{{"settings",
                                  {{"auto_dormant", true},
                                   {"idle_secs", 8},
                                   {"share_url", ""},
                                   {"share_token", ""},
                                   {"share_with_code", true},
                                   {"auto_update", true}}},
                                 {"notes", json::array()},
                                 {"bookmarks", json::array()},
                                 {"pins", json::array()},
                                 {"water", {{"goal", 8}, {"count", 0}, {"day", ""}, {"streak", 0}}}}
                                .dump(2));
    Window w = start_with_server();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for_bounding(w, open_panel, 60s)) << "the island did not start open on the send tab";

    // No access code saved: the server form is open. Its fields sit above its one filled button.
    auto check = wait_for_color(filled_button, "share-form.png");
    ASSERT_TRUE(check) << "the form's button is not on screen";
    std::string base = "http://127.0.0.1:" + std::to_string(server_port);
    enter_text({window_left + 330, check->y - 62}, base);
    enter_text({window_left + 330, check->y - 31}, server_token);
    click_at(check->x, check->y);

    json data = nullptr;
    wait_until(
        [&] {
            data = saved();
            return !data.is_null() && !data.is_discarded() && data["settings"]["share_url"] == base;
        },
        scaled(60s));
    if (data["settings"]["share_url"] != base)
        picture_window(env(), artefact_path("share-check-failed.png"));
    ASSERT_EQ(data["settings"]["share_url"], base) << read_file(home / "server.log");
    EXPECT_NE(data["settings"]["share_token"], server_token) << "stored protected";
    // The form has closed: no filled button until a file is staged.
    ASSERT_TRUE(turn_wheel(env(), Wheel::Down));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(find_color(filled_button, "share-checked.png"));

    // A file dropped on the open send tab is staged; its upload row has the filled button.
    TempDir files;
    std::string content;
    for (int i = 0; i < 300000; ++i)
        content += static_cast<char>('a' + i % 23);
    write_file(files / "bao cao.txt", content);
    {
        FileDrag drag(xvfb.display(), "file://" + (files / "bao%20cao.txt").string());
        ASSERT_TRUE(drag.grabbed());
        drag.move_to(960, 300);
        drag.enter(w);
        drag.position(960, 300);
        drag.drop();
        EXPECT_TRUE(drag.finish(scaled(60s))) << "the island did not finish the drop";
        drag.move_to(960, 300);
    }
    auto upload = wait_for_color(filled_button, "share-staged.png");
    ASSERT_TRUE(upload) << "no upload row after the drop";
    click_at(upload->x, upload->y);

    std::string link;
    wait_until(
        [&] {
            link = clipboard_text();
            return link.starts_with(base + "/s/");
        },
        scaled(60s));
    ASSERT_TRUE(link.starts_with(base + "/s/")) << link << "\n" << read_file(home / "server.log");
    ASSERT_NE(link.find('#'), std::string::npos);
    auto sent = artefact_path("share-sent.png");
    ASSERT_TRUE(picture_window(env(), sent));
    std::cout << "sent: " << sent.string() << "\n";

    // The link typed into the receive row at the bottom of the card, then "Nhận".
    ASSERT_TRUE(turn_wheel(env(), Wheel::Down));
    std::this_thread::sleep_for(300ms);
    int bottom = card_bottom("share-before-receive.png");
    ASSERT_GT(bottom, 0);
    enter_text({window_left + 100, bottom - 24}, link);
    click_at(window_left + 565, bottom - 24);

    std::filesystem::path received = home / "Downloads" / "Orvi" / "bao cao.txt";
    wait_until([&] { return std::filesystem::exists(received) && read_file(received) == content; },
               scaled(60s));
    ASSERT_TRUE(std::filesystem::exists(received)) << read_file(home / "server.log");
    EXPECT_EQ(read_file(received), content);
    auto done = artefact_path("share-received.png");
    ASSERT_TRUE(picture_window(env(), done));
    std::cout << "received: " << done.string() << "\n";
    EXPECT_TRUE(island->running());
}

} // namespace
} // namespace orvi::testing
