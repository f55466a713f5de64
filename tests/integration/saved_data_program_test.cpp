// What the user enters in the real program is in the data file at once and is still there after the
// program has been ended and started again: notes, bookmarks, the water count, clipboard pins, and
// folders dropped on the island.

#include "integration/program_harness.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <iostream>
#include <string>

namespace orvi::testing {
namespace {

using nlohmann::json;

// Screen points of the controls, from the layout of the open panel (window at x = 630).
constexpr int note_field_x = window_left + 300, note_field_y = 77; // "Thêm việc cần nhớ… (Enter)"
constexpr int bookmark_field_x = note_field_x, bookmark_field_y = 77; // "Dán đường dẫn file/thư mục… (Enter)"
constexpr int drink_button_x = window_left + 316, drink_button_y = 182; // "+ Uống một cốc"
constexpr int star_x = window_left + 562;                               // "★" of a clipboard row
constexpr int first_row_y = 111, second_row_y = 155;

class SavedDataProgram : public IslandProgram {
protected:
    // The data file as JSON; null while it is missing or not (yet) whole.
    json saved() const {
        std::error_code ec;
        if (!std::filesystem::exists(data_file(), ec))
            return nullptr;
        return json::parse(read_file(data_file()), nullptr, false);
    }

    // Waits until the data file satisfies `condition`; the last content read.
    template <typename F> json wait_for_saved(F condition, std::chrono::milliseconds timeout = 20s) {
        json last;
        wait_until(
            [&] {
                last = saved();
                return !last.is_discarded() && !last.is_null() && condition(last);
            },
            timeout);
        return last;
    }

    Window start_open_on(int tab) {
        Window w = start({{"ORVI_TAB", std::to_string(tab)}});
        EXPECT_NE(w, 0u);
        EXPECT_TRUE(wait_for_bounding(w, open_panel, 20s)) << "tab " << tab << " did not start open";
        // Let the panel fade in before the first click lands on it.
        std::this_thread::sleep_for(300ms);
        return w;
    }

    // One quick tap: its press and release can both come between two frames.
    void press(const std::string& keys) {
        auto pressed = run({"xdotool", "key", keys}, env());
        ASSERT_EQ(pressed.exit_code, 0) << pressed.err;
    }

    // ASCII through the keyboard. xdotool types letters missing from the keymap by remapping a spare
    // key for a moment, which a busy client may read back after the remap is gone: such text is
    // pasted instead, as a user with a Vietnamese input method commits it as one string.
    void type_ascii(const std::string& text) {
        auto typed = run({"xdotool", "type", "--delay", "30", text}, env());
        ASSERT_EQ(typed.exit_code, 0) << typed.err;
    }

    void paste(const std::string& text) {
        TempDir offer;
        write_file(offer / "text", text);
        ChildProcess owner({"xclip", "-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i",
                            (offer / "text").string()},
                           env());
        ASSERT_TRUE(wait_until(
            [&] {
                return run({"xclip", "-o", "-selection", "clipboard"}, env(), 5s).out == text;
            },
            10s))
            << "xclip did not take the clipboard";
        press("ctrl+v");
        // The owner must outlive the program's read of the selection.
        std::this_thread::sleep_for(500ms);
    }

    void write_data(const json& data) {
        std::filesystem::create_directories(data_file().parent_path());
        write_file(data_file(), data.dump(2));
    }
};

json note(const std::string& text, bool done) {
    return {{"text", text}, {"done", done}};
}
json bookmark(const std::string& name, const std::string& path) {
    return {{"name", name}, {"path", path}};
}

TEST_F(SavedDataProgram, NotesBookmarksAndWaterSurviveRestarts) {
    const std::string note_text = "Mua rau, gọi điện cho mẹ lúc 7 giờ";
    TempDir folders;
    auto folder = folders / "reports";
    std::filesystem::create_directories(folder);

    // A note typed into the add row and confirmed with Enter.
    start_open_on(3);
    click_at(note_field_x, note_field_y);
    type_ascii("Mua rau, ");
    paste("gọi điện cho mẹ lúc 7 giờ");
    press("Return");
    json data =
        wait_for_saved([&](const json& d) { return d["notes"] == json::array({note(note_text, false)}); });
    ASSERT_EQ(data["notes"], json::array({note(note_text, false)})) << data.dump(2) << island->err();
    stop();

    // A bookmark typed in a new run: the save writes the note that the start read back.
    start_open_on(4);
    click_at(bookmark_field_x, bookmark_field_y);
    type_ascii("  \"" + folder.string() + "\"  ");
    press("Return");
    data = wait_for_saved([](const json& d) { return d["bookmarks"].size() == 1; });
    EXPECT_EQ(data["bookmarks"], json::array({bookmark("reports", folder.string())})) << data.dump(2);
    EXPECT_EQ(data["notes"], json::array({note(note_text, false)})) << data.dump(2);
    stop();

    // A cup of water in a third run keeps both.
    start_open_on(6);
    click_at(drink_button_x, drink_button_y);
    data = wait_for_saved([](const json& d) { return d["water"]["count"] == 1; });
    EXPECT_EQ(data["water"]["count"], 1) << data.dump(2);
    EXPECT_EQ(data["water"]["goal"], 8);
    EXPECT_EQ(data["notes"], json::array({note(note_text, false)})) << data.dump(2);
    EXPECT_EQ(data["bookmarks"], json::array({bookmark("reports", folder.string())})) << data.dump(2);
    // The file keeps the Vietnamese letters as UTF-8, not as escapes.
    EXPECT_NE(read_file(data_file()).find(note_text), std::string::npos);
    stop();

    // A fourth run shows the note as a row where the empty list shows its hint, and another cup
    // counts on from the one saved.
    start_open_on(3);
    auto path = artefact_path("notes-after-restart.png");
    std::optional<WindowPicture> picture;
    wait_until(
        [&] {
            picture = picture_window(env(), path);
            auto c = picture ? picture->at(40, 112) : Rgb{};
            return c.r == 20 && c.g == 24 && c.b == 36;
        },
        10s);
    ASSERT_TRUE(picture);
    std::cout << "notes after restart: " << path.string() << "\n";
    auto row = picture->at(40, 112);
    EXPECT_TRUE(row.r == 20 && row.g == 24 && row.b == 36) << "no note row in " << path;
    stop();
    start_open_on(6);
    click_at(drink_button_x, drink_button_y);
    data = wait_for_saved([](const json& d) { return d["water"]["count"] == 2; });
    EXPECT_EQ(data["water"]["count"], 2) << data.dump(2);
    EXPECT_EQ(data["notes"].size(), 1u);
    EXPECT_EQ(data["bookmarks"].size(), 1u);
}

TEST_F(SavedDataProgram, PinsFromTheFileAreListedAndSurviveARestart) {
    write_data({{"pins", {"Ghim mới nhất", "second pin", "oldest pin"}}});

    // The first frame dates the water record and saves: the pins go back out unchanged.
    start_open_on(1);
    json data = wait_for_saved([](const json& d) { return d["water"]["day"] != ""; });
    EXPECT_EQ(data["pins"], json::array({"Ghim mới nhất", "second pin", "oldest pin"})) << data.dump(2);
    auto path = artefact_path("pins.png");
    if (picture_window(env(), path))
        std::cout << "pins: " << path.string() << "\n";

    // Unpinning the middle row saves what the history still holds pinned, newest first: the three
    // pins were listed in the file's order.
    click_at(star_x, second_row_y);
    data = wait_for_saved([](const json& d) { return d["pins"].size() == 2; });
    EXPECT_EQ(data["pins"], json::array({"Ghim mới nhất", "oldest pin"})) << data.dump(2);
    stop();

    // After a restart the two remaining pins are the history's first rows.
    start_open_on(1);
    click_at(star_x, first_row_y);
    data = wait_for_saved([](const json& d) { return d["pins"].size() == 1; });
    EXPECT_EQ(data["pins"], json::array({"oldest pin"})) << data.dump(2);
}

TEST_F(SavedDataProgram, AFolderDroppedOnTheCollapsedIslandIsSavedAsABookmark) {
    TempDir files;
    // A name with Vietnamese letters and a blank, percent-encoded in the URI as a file manager sends it.
    auto folder = files / "Tài liệu dự án";
    std::filesystem::create_directories(folder);
    std::string uri = "file://";
    for (unsigned char c : folder.string()) {
        static const char* hex = "0123456789ABCDEF";
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.')
            uri += static_cast<char>(c);
        else
            uri += std::string{'%', hex[c >> 4], hex[c & 15]};
    }
    write_data({{"bookmarks", {bookmark("old", "/tmp/old")}}});

    Window w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for_bounding(w, resting_pill, 20s));
    {
        FileDrag drag(xvfb.display(), uri);
        ASSERT_TRUE(drag.grabbed());
        drag.move_to(960, 24);
        drag.enter(w);
        drag.position(960, 24);
        ASSERT_TRUE(wait_for_bounding(w, open_panel, 20s)) << "the drag over the pill did not open it";
        drag.drop();
        EXPECT_TRUE(drag.finish(20s)) << "the island did not finish the drop";
    }
    json data = wait_for_saved([](const json& d) { return d["bookmarks"].size() == 2; });
    EXPECT_EQ(data["bookmarks"],
              json::array({bookmark("old", "/tmp/old"), bookmark("Tài liệu dự án", folder.string())}))
        << data.dump(2);

    // The island stays open (on "Bookmark") while the pointer rests on it.
    auto path = artefact_path("dropped-folder.png");
    auto picture = picture_window(env(), path);
    ASSERT_TRUE(picture);
    std::cout << "dropped folder: " << path.string() << "\n";
    EXPECT_EQ(x.shape(w, ShapeBounding), (std::vector<Rect>{open_panel}));

    // The same folder dropped again adds nothing, and the bookmark is still there after a restart.
    stop();
    w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(wait_for_bounding(w, resting_pill, 20s));
    {
        FileDrag drag(xvfb.display(), uri);
        ASSERT_TRUE(drag.grabbed());
        drag.move_to(960, 24);
        drag.enter(w);
        drag.position(960, 24);
        ASSERT_TRUE(wait_for_bounding(w, open_panel, 20s));
        drag.drop();
        EXPECT_TRUE(drag.finish(20s));
    }
    std::this_thread::sleep_for(500ms);
    data = saved();
    EXPECT_EQ(data["bookmarks"].size(), 2u) << data.dump(2);
}

} // namespace
} // namespace orvi::testing
