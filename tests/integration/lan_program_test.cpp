// Two islands on one network: each program runs in its own network namespace, on its own X server,
// and the two namespaces are joined by a veth pair. A folder dropped on the first island goes to
// the second with the mouse alone; the code both show is compared, the offer is accepted or refused,
// and a typed text lands in the second island's clipboard history. A picture of each state is kept.

#include "program_harness.h"
#include "screen_text.h"

#include <atomic>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <unistd.h>

namespace orvi::testing {
namespace {

namespace fs = std::filesystem;

std::atomic<int> next_pair{0};

std::string file_uri(const fs::path& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.')
            uri += static_cast<char>(c);
        else
            uri += std::string{'%', hex[c >> 4], hex[c & 15]};
    }
    return uri;
}

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One island: its own X server, session bus, user folders and namespace.
struct Island {
    std::string name, ns;
    XvfbServer xvfb;
    DbusSession dbus;
    TempDir home, runtime;
    DisplayConnection x{xvfb.display()};
    std::unique_ptr<ChildProcess> process;
    Window window = 0;
    int shots = 0;

    EnvChanges env() const {
        EnvChanges e = island_env(xvfb, dbus, home, runtime);
        e["COMPUTERNAME"] = name;
        e["ORVI_TAB"] = "2";
        return e;
    }

    fs::path received() const { return home / "Downloads" / "Orvi"; }

    bool start() {
        process = std::make_unique<ChildProcess>(
            std::vector<std::string>{"ip", "netns", "exec", ns, ORVI_PROGRAM}, env());
        window = wait_for_island_window(x, scaled(20s));
        return window != 0;
    }

    // A picture of the window kept as an artefact, and the words on it.
    std::vector<ScreenWord> look(const std::string& state) {
        last_picture =
            artefact_path("lan-" + state + "-" + (ns.back() == 'a' ? std::string("a") : "b") + ".png");
        // The island's part of the screen only, in one step.
        fs::create_directories(last_picture.parent_path());
        std::string crop = std::to_string(window_width) + "x" + std::to_string(window_height) + "+" +
                           std::to_string(window_left) + "+0";
        if (run({"import", "-window", "root", "-crop", crop, "+repage", last_picture.string()}, env())
                .exit_code != 0)
            return {};
        return read_screen_words(last_picture);
    }

    // The "123 456" code drawn right of a word `marker` of the last picture. The part right of the
    // word is read again on its own, enlarged two ways, as words and as digits only (whose last six
    // are the code); a code counts once two of these readings agree on it.
    std::optional<std::string> code_right_of(const std::vector<ScreenWord>& words,
                                             const std::string& marker) {
        static const std::regex code(R"((\d{3}) ?(\d{3}))");
        for (const auto& w : words) {
            if (w.text != marker)
                continue;
            int left = w.left + w.width, top = w.top - 6, height = w.height + 12;
            std::map<std::string, int> seen;
            for (int scale : {4, 6}) {
                std::string digits;
                for (const auto& d :
                     read_screen_words(last_picture, left, top, 130, height, ReadAs::DigitLine, scale))
                    digits += d.text;
                std::erase_if(digits, [](char c) { return c < '0' || c > '9'; });
                if (digits.size() >= 6) {
                    std::string found =
                        digits.substr(digits.size() - 6, 3) + " " + digits.substr(digits.size() - 3);
                    if (++seen[found] == 2)
                        return found;
                }
                std::smatch m;
                std::string text = screen_text(
                    read_screen_words(last_picture, left, top, 130, height, ReadAs::Words, scale));
                if (std::regex_search(text, m, code) && ++seen[m[1].str() + " " + m[2].str()] == 2)
                    return m[1].str() + " " + m[2].str();
            }
        }
        return std::nullopt;
    }
    fs::path last_picture;

    // Polls the window's words until `found` picks something; its result. The send tab is taller
    // than the panel: the LAN offers, send block and peers are at its top, the recent transfers at
    // its bottom, below the cloud share. With `turn`, every look first turns the wheel that way to
    // the panel's end, since rows can still appear after a turn.
    template <typename Find>
    auto wait_for(const std::string& state, Find found, std::chrono::milliseconds limit,
                  std::optional<Wheel> turn = std::nullopt) {
        decltype(found(std::vector<ScreenWord>{})) result{};
        wait_until(
            [&] {
                if (turn)
                    turn_wheel(env(), *turn);
                result = found(look(state));
                return static_cast<bool>(result);
            },
            scaled(limit));
        return result;
    }

    void click(int wx, int wy) {
        auto e = env();
        run({"xdotool", "mousemove", std::to_string(window_left + wx), std::to_string(wy)}, e);
        std::this_thread::sleep_for(150ms);
        run({"xdotool", "click", "1"}, e);
    }
};

std::optional<ScreenWord> word_named(const std::vector<ScreenWord>& words, const std::string& text) {
    for (const auto& w : words)
        if (w.text == text)
            return w;
    return std::nullopt;
}

class LanPair : public ::testing::Test {
protected:
    // One of the machine's program slots for the pair, taken before either island starts.
    ProgramSlot slot;

    void SetUp() override {
        std::string tag = std::to_string(::getpid() % 100000) + "y" + std::to_string(next_pair++);
        if (::geteuid() != 0 || !have_program("ip"))
            GTEST_SKIP() << "network namespaces need root and the ip tool";
        if (!have_program("tesseract"))
            GTEST_SKIP() << "tesseract reads the codes off the screen";
        a = std::make_unique<Island>();
        b = std::make_unique<Island>();
        a->name = "Máy A";
        b->name = "Máy B";
        a->ns = "orvil" + tag + "a";
        b->ns = "orvil" + tag + "b";
        if (run({"ip", "netns", "add", a->ns}).exit_code != 0)
            GTEST_SKIP() << "cannot create network namespaces here";
        created = true;
        if (auto probe = run({"ip", "-n", a->ns, "link", "show", "lo"}); probe.exit_code != 0)
            GTEST_SKIP() << "cannot enter network namespaces here: " << probe.err;
        std::string veth_a = "ol" + tag + "a", veth_b = "ol" + tag + "b";
        int octet = 1 + (::getpid() + next_pair * 11) % 250;
        std::vector<std::vector<std::string>> steps = {
            {"ip", "netns", "add", b->ns},
            {"ip", "link", "add", veth_a, "netns", a->ns, "type", "veth", "peer", "name", veth_b, "netns",
             b->ns},
        };
        for (auto [ns, veth, host] : {std::tuple{a->ns, veth_a, 1}, std::tuple{b->ns, veth_b, 2}}) {
            std::string address = "10.232." + std::to_string(octet) + "." + std::to_string(host) + "/24";
            steps.push_back({"ip", "-n", ns, "link", "set", "lo", "up"});
            steps.push_back({"ip", "-n", ns, "addr", "add", address, "dev", veth});
            steps.push_back({"ip", "-n", ns, "link", "set", veth, "up"});
            steps.push_back({"ip", "-n", ns, "route", "add", "default", "dev", veth});
        }
        for (const auto& step : steps) {
            auto result = run(step);
            ASSERT_EQ(result.exit_code, 0)
                << step[0] << " " << step[1] << " " << step[2] << ": " << result.err;
        }
        ASSERT_TRUE(a->start()) << a->process->err();
        ASSERT_TRUE(b->start()) << b->process->err();
    }

    void TearDown() override {
        if (a)
            a->process.reset();
        if (b)
            b->process.reset();
        if (created) {
            run({"ip", "netns", "del", a->ns});
            run({"ip", "netns", "del", b->ns});
        }
    }

    std::unique_ptr<Island> a, b;
    bool created = false;
};

std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string bytes(n, '\0');
    for (auto& c : bytes)
        c = static_cast<char>(gen());
    return bytes;
}

void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Drops one path on the island's open panel, as a file manager would.
void drop_on(Island& island, const fs::path& path) {
    FileDrag drag(island.xvfb.display(), file_uri(path));
    ASSERT_TRUE(drag.grabbed());
    drag.move_to(960, 300);
    drag.enter(island.window);
    drag.position(960, 300);
    std::this_thread::sleep_for(200ms);
    drag.drop();
    ASSERT_TRUE(drag.finish(scaled(20s))) << "the island did not finish the drop";
}

std::optional<ScreenWord> rightmost(const std::vector<ScreenWord>& words, const std::string& text) {
    std::optional<ScreenWord> found;
    for (const auto& w : words)
        if (w.text == text && (!found || w.left > found->left))
            found = w;
    return found;
}

bool has_line(const std::vector<ScreenWord>& words, const std::string& part) {
    return screen_text(words).find(part) != std::string::npos;
}

TEST_F(LanPair, AFolderATextAndARefusalGoAcrossWithTheMouseAlone) {
    // The peer tile on A, once discovery has found B, with A's panel back at its top.
    auto peer_tile = [&] {
        return a->wait_for(
            "peers", [](const auto& words) { return word_named(words, "Cùng"); }, 30s, Wheel::Up);
    };
    auto tile = peer_tile();
    ASSERT_TRUE(tile) << "A never showed B's tile";

    // A folder with nested Vietnamese names, an empty file and an empty folder.
    fs::path folder = a->home / "gửi" / "Ảnh hè";
    std::map<std::string, std::string> files = {
        {"Đà Lạt/ngày 1/hồ Xuân Hương.jpg", random_bytes(700000, 1)},
        {"Đà Lạt/ghi chú.txt", "Trời se lạnh"},
        {"rỗng.bin", ""},
    };
    for (const auto& [rel, bytes] : files)
        write_file(folder / rel, bytes);
    fs::create_directories(folder / "trống");
    drop_on(*a, folder);
    ASSERT_TRUE(a->wait_for(
        "staged", [](const auto& words) { return has_line(words, "gửi 1 mục"); }, 15s))
        << "the drop was not staged";

    a->click(tile->centre_x(), tile->centre_y());

    // B asks, A waits, and both show one code.
    std::optional<std::string> b_code, a_code;
    b_code = b->wait_for(
        "offer", [&](const auto& words) { return b->code_right_of(words, "minh"); }, 20s);
    ASSERT_TRUE(b_code) << "B never showed the offer's code";
    a_code = a->wait_for(
        "waiting",
        [&](const auto& words) {
            auto found = a->code_right_of(words, "mã");
            return found ? found : a->code_right_of(words, "nhận");
        },
        20s, Wheel::Down);
    ASSERT_TRUE(a_code) << "A's row never showed the code";
    EXPECT_EQ(*a_code, *b_code);

    auto accept = b->wait_for(
        "offer", [](const auto& words) { return rightmost(words, "Nhận"); }, 10s, Wheel::Up);
    ASSERT_TRUE(accept);
    b->click(accept->centre_x(), accept->centre_y());

    fs::path landed = b->received() / "Ảnh hè";
    ASSERT_TRUE(wait_until(
        [&] {
            return fs::exists(landed / "rỗng.bin") && fs::exists(landed / "Đà Lạt" / "ghi chú.txt") &&
                   fs::exists(landed / "Đà Lạt" / "ngày 1" / "hồ Xuân Hương.jpg");
        },
        scaled(30s)))
        << "the files did not arrive";
    EXPECT_TRUE(b->wait_for(
        "done", [](const auto& words) { return has_line(words, "Xong"); }, 20s, Wheel::Down));
    EXPECT_TRUE(a->wait_for(
        "done", [](const auto& words) { return has_line(words, "Xong"); }, 20s, Wheel::Down));
    for (const auto& [rel, bytes] : files)
        EXPECT_EQ(read_bytes(landed / rel), bytes) << rel;
    std::size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(landed); it != fs::recursive_directory_iterator(); ++it)
        count += it->is_regular_file();
    EXPECT_EQ(count, files.size()) << "no part or placeholder file stays behind";

    // A second batch, refused on B: nothing lands, and A's row says so.
    fs::path song = a->home / "Nhạc.txt";
    write_file(song, "la la");
    drop_on(*a, song);
    ASSERT_TRUE(a->wait_for(
        "staged2", [](const auto& words) { return has_line(words, "gửi 1 mục"); }, 15s, Wheel::Up));
    tile = peer_tile();
    ASSERT_TRUE(tile);
    a->click(tile->centre_x(), tile->centre_y());
    auto refuse = b->wait_for(
        "offer2", [](const auto& words) { return rightmost(words, "Từ"); }, 20s, Wheel::Up);
    ASSERT_TRUE(refuse) << "B never showed the second offer";
    b->click(refuse->centre_x(), refuse->centre_y());
    EXPECT_TRUE(a->wait_for(
        "refused", [](const auto& words) { return has_line(words, "từ chối"); }, 20s, Wheel::Down))
        << "A's row did not end refused";
    EXPECT_FALSE(fs::exists(b->received() / "Nhạc.txt"));

    // A typed text goes into B's clipboard history.
    auto field = a->wait_for(
        "type", [](const auto& words) { return word_named(words, "đoạn"); }, 10s, Wheel::Up);
    ASSERT_TRUE(field) << "the text field's hint is not shown";
    a->click(field->centre_x(), field->centre_y());
    run({"xdotool", "type", "--delay", "30", "xin chao 2468"}, a->env());
    ASSERT_TRUE(a->wait_for(
        "typed", [](const auto& words) { return has_line(words, "2468"); }, 10s))
        << "the typed text is not in the field";
    tile = peer_tile();
    ASSERT_TRUE(tile);
    a->click(tile->centre_x(), tile->centre_y());
    // B is still open on "Gửi": its top bar's "Clipboard" button shows the history.
    auto clipboard_tab = b->wait_for(
        "text",
        [](const auto& words) -> std::optional<ScreenWord> {
            for (const auto& w : words)
                if (w.text.rfind("Cl", 0) == 0 && w.top < 50)
                    return w;
            return std::nullopt;
        },
        20s);
    ASSERT_TRUE(clipboard_tab);
    b->click(clipboard_tab->centre_x(), clipboard_tab->centre_y());
    EXPECT_TRUE(b->wait_for(
        "history", [](const auto& words) { return has_line(words, "xin chao 2468"); }, 20s))
        << screen_text(b->look("history"));
}

} // namespace
} // namespace orvi::testing
