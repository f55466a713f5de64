#include "ui/input_queue.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace orvi::ui {
namespace {

using Kind = InputEvent::Kind;

// Events written as words: "A+" presses key A (code 'A'), "A-" releases it, "'a" types a, "L+"/"L-"
// the left button, "@x,y" the pointer, "~" one wheel notch.
InputEvent event(const std::string& word) {
    InputEvent e;
    if (word[0] == '\'') {
        e.kind = Kind::character;
        e.code = word[1];
    } else if (word[0] == '@') {
        e.kind = Kind::pointer;
        auto comma = word.find(',');
        e.x = std::stod(word.substr(1, comma - 1));
        e.y = std::stod(word.substr(comma + 1));
    } else if (word == "~") {
        e.kind = Kind::wheel;
        e.y = -1;
    } else if (word[0] == 'L') {
        e.kind = Kind::button;
        e.code = 0;
        e.down = word[1] == '+';
    } else {
        e.kind = Kind::key;
        e.code = word[0];
        e.down = word[1] == '+';
        e.modifier = word[0] == 'C' || word[0] == 'S';
    }
    return e;
}

// What a frame handed on, in the same words; the buttons and the pointer as the state after it.
std::string word(const InputEvent& e) {
    switch (e.kind) {
    case Kind::character:
        return std::string("'") + static_cast<char>(e.code);
    case Kind::wheel:
        return "~";
    case Kind::key:
        return std::string(1, static_cast<char>(e.code)) + (e.down ? "+" : "-");
    default:
        return "?";
    }
}

std::string frame_words(InputQueue& queue) {
    std::string out;
    for (const InputEvent& e : queue.take_frame())
        out += word(e) + " ";
    out += queue.button_down(0) ? "[L down" : "[L up";
    if (auto p = queue.pointer())
        out += " @" + std::to_string(static_cast<int>(p->x)) + "," + std::to_string(static_cast<int>(p->y));
    return out + "]";
}

struct Case {
    const char* name;
    std::vector<std::string> events;
    std::vector<std::string> frames; // what each frame takes, until the queue is empty
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class InputFrames : public ::testing::TestWithParam<Case> {};

TEST_P(InputFrames, EachFrameTakesAtMostOneChangeOfAKeyOrButtonInOrder) {
    const Case& c = GetParam();
    InputQueue queue;
    for (const auto& w : c.events)
        queue.push(event(w));
    std::vector<std::string> frames;
    while (queue.waiting() && frames.size() < 20)
        frames.push_back(frame_words(queue));
    EXPECT_EQ(frames, c.frames);
}

// Key codes are the characters themselves: 'C' stands for Ctrl and 'S' for Shift (the modifiers),
// 'R' for Return.
INSTANTIATE_TEST_SUITE_P(
    Taps, InputFrames,
    ::testing::Values(
        Case{"ClickInsideOneFrame", {"@10,20", "L+", "L-"}, {"[L down @10,20]", "[L up @10,20]"}},
        Case{"DoubleClick",
             {"@5,5", "L+", "L-", "L+", "L-"},
             {"[L down @5,5]", "[L up @5,5]", "[L down @5,5]", "[L up @5,5]"}},
        Case{"ShortcutTap", {"C+", "R+", "R-", "C-"}, {"C+ R+ [L up]", "R- [L up]", "C- [L up]"}},
        // xdotool's Ctrl+Return: Ctrl goes up before Return, and must not go up in Return's frame.
        Case{"ModifierReleasedBeforeTheKey", {"C+", "R+", "C-", "R-"}, {"C+ R+ [L up]", "C- R- [L up]"}},
        Case{"ModifierPressedAfterTheKey",
             {"R+", "C+", "R-", "C-"},
             {"R+ [L up]", "C+ R- [L up]", "C- [L up]"}},
        Case{"CapitalLetter", {"S+", "'A", "S-"}, {"S+ 'A [L up]", "S- [L up]"}},
        Case{"TypedLettersKeepTheirOrderWithTheirKeys",
             {"A+", "'a", "A-", "B+", "'b", "B-"},
             {"A+ [L up]", "'a A- B+ [L up]", "'b B- [L up]"}},
        Case{"TextThenEnter", {"'x", "'y", "R+", "R-"}, {"'x 'y R+ [L up]", "R- [L up]"}},
        // The press is seen where it happened, and the pointer moves on only in the next frame.
        Case{
            "DragMovesAfterThePress", {"@1,1", "L+", "@2,2", "@3,3", "L-"}, {"[L down @1,1]", "[L up @3,3]"}},
        Case{"ClickThenTyping",
             {"@4,4", "L+", "L-", "'q"},
             {"[L down @4,4]", "[L up @4,4]", "'q [L up @4,4]"}},
        Case{"WheelWaitsForTheMove", {"@7,7", "~", "~"}, {"[L up @7,7]", "~ ~ [L up @7,7]"}},
        // A held key's repeats and a release of a key that is up change nothing and cost no frame.
        Case{
            "RepeatsAndStrayReleasesAreDropped", {"Z-", "A+", "A+", "A+", "A-"}, {"A+ [L up]", "A- [L up]"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(InputQueue, EventsThatCameLaterWaitBehindTheFrameThatTookTheirPredecessors) {
    InputQueue queue;
    queue.push(event("@1,1"));
    queue.push(event("L+"));
    queue.push(event("L-"));
    EXPECT_EQ(frame_words(queue), "[L down @1,1]");
    // A release that is still waiting keeps the pointer at the press, even when moves follow.
    queue.push(event("@9,9"));
    EXPECT_TRUE(queue.waiting());
    EXPECT_EQ(frame_words(queue), "[L up @1,1]");
    EXPECT_EQ(frame_words(queue), "[L up @9,9]");
    EXPECT_FALSE(queue.waiting());
    EXPECT_EQ(frame_words(queue), "[L up @9,9]");
}

TEST(InputQueue, CodesOutsideTheToolkitsTablesAreIgnored) {
    InputQueue queue;
    InputEvent unknown{Kind::key, -1, true};
    InputEvent far{Kind::key, InputQueue::key_count, true};
    InputEvent button{Kind::button, InputQueue::button_count, true};
    queue.push(unknown);
    queue.push(far);
    queue.push(button);
    EXPECT_FALSE(queue.waiting());
}

} // namespace
} // namespace orvi::ui
