/*
 * Checks the list operations behind the notes tab on plain vectors, with no drawing. Notes enter
 * at the front through submit_note(), leave by slot or all done ones at once, and
 * next_task_texts() picks the open ones to show. The functions that change the list return whether
 * they did, and the tests check that a false result leaves it as it was.
 */
#include "tabs/notes_panel.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

// Builds the list in the order written, so it serves both as input and as the expected result.
std::vector<Note> notes_of(std::initializer_list<std::pair<const char *, bool>> items) {
    std::vector<Note> notes;
    for (const auto &[text, done] : items)
        notes.push_back(Note{text, done});
    return notes;
}

TEST(NextTasks, FirstThreeOpenNotesInListOrder) {
    EXPECT_TRUE(next_task_texts({}).empty());
    EXPECT_TRUE(next_task_texts(notes_of({{"a", true}, {"b", true}})).empty());
    EXPECT_EQ(
        next_task_texts(notes_of({{"a", false}, {"b", false}, {"c", false}, {"d", false}, {"e", false}})),
        (std::vector<std::string>{"a", "b", "c"}));
    // The limit counts open notes, not positions: a and c are skipped, b, d and e are taken, and f
    // is one too many.
    EXPECT_EQ(next_task_texts(notes_of(
                  {{"a", true}, {"b", false}, {"c", true}, {"d", false}, {"e", false}, {"f", false}})),
              (std::vector<std::string>{"b", "d", "e"}));
    EXPECT_EQ(next_task_texts(notes_of({{"x", false}, {"y", true}})), (std::vector<std::string>{"x"}));
}

TEST(DoneNotes, ClearingKeepsTheOthersInOrder) {
    auto notes = notes_of({{"a", true}, {"b", false}, {"c", true}, {"d", false}});
    EXPECT_TRUE(any_note_done(notes));
    EXPECT_TRUE(remove_done_notes(notes));
    EXPECT_EQ(notes, notes_of({{"b", false}, {"d", false}}));
    EXPECT_FALSE(any_note_done(notes));
    // With no done note left, the second call reports no change.
    EXPECT_FALSE(remove_done_notes(notes));
    EXPECT_EQ(notes.size(), 2u);
}

TEST(NoteRemoval, AppliesOnlyAValidSlot) {
    auto notes = notes_of({{"a", false}, {"b", false}, {"c", false}});
    EXPECT_FALSE(apply_note_removal(notes, std::nullopt));
    // Slot 3 equals the size, the first value past the end.
    EXPECT_FALSE(apply_note_removal(notes, 3));
    EXPECT_EQ(notes.size(), 3u);
    EXPECT_TRUE(apply_note_removal(notes, 1));
    EXPECT_EQ(notes, notes_of({{"a", false}, {"c", false}}));
    // Later notes move up after a removal, so slot 1, which held b, now holds c.
    EXPECT_TRUE(apply_note_removal(notes, 1));
    EXPECT_TRUE(apply_note_removal(notes, 0));
    EXPECT_TRUE(notes.empty());
}

TEST(SubmitNote, TrimsUnicodeSpaceAddsAtTheFrontAndEmptiesTheField) {
    std::vector<Note> notes = notes_of({{"cũ", false}});
    // Mixes ASCII blanks with an ideographic and a no-break space, so trimming has to recognise
    // whole code points at both ends.
    std::string input = "\u3000\t  Gọi điện cho mẹ \u00a0\n";
    EXPECT_TRUE(submit_note(notes, input));
    EXPECT_TRUE(input.empty());
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], (Note{"Gọi điện cho mẹ", false}));
    EXPECT_EQ(notes[1].text, "cũ");

    // Inner white space stays as typed.
    input = "a  b";
    EXPECT_TRUE(submit_note(notes, input));
    EXPECT_EQ(notes[0].text, "a  b");
}

TEST(SubmitNote, BlankInputAddsNothingAndKeepsTheBuffer) {
    // The last case is made only of non-ASCII spaces and must count as blank too.
    for (std::string blank : {"", " ", "\t\n", "\u2003\u3000"}) {
        std::vector<Note> notes;
        std::string input = blank;
        EXPECT_FALSE(submit_note(notes, input));
        EXPECT_TRUE(notes.empty());
        EXPECT_EQ(input, blank);
    }
}

} // namespace
} // namespace orvi
