#pragma once
// The to-do list of the "Ghi chú" tab and the next tasks of the "Hiện tại" tab.

#include "data/data.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvi {

// The rules behind the blocks.

// Texts of the first three notes that are not done, in list order.
std::vector<std::string> next_task_texts(const std::vector<Note> &notes);
bool any_note_done(const std::vector<Note> &notes);
// Drops every done note; the others keep their order. True when one was dropped.
bool remove_done_notes(std::vector<Note> &notes);
// Removes the note the remove slot names (an index past the end is ignored). True when removed.
bool apply_note_removal(std::vector<Note> &notes, std::optional<std::size_t> remove);
// The typed to-do, trimmed, at the front of the list; the input is emptied. False (and the
// input kept) when it is blank.
bool submit_note(std::vector<Note> &notes, std::string &input);

// The blocks.

// The text field with "Thêm"; a submitted to-do is added and saved, and the field keeps the focus.
void note_add_row(Data &data, std::string &note_input);
// One to-do: the check box (sets `changed` when ticked or unticked), the text, and "✕", which
// puts `index` into `remove`.
void note_row(bool &changed, Note &note, std::optional<std::size_t> &remove, std::size_t index);
void note_remove_button(std::optional<std::size_t> &remove, std::size_t index);
void notes_empty_hint();
// "Việc tiếp theo" and one bullet per text, each cut to 60 characters.
void next_tasks_list(const std::vector<std::string> &texts);

} // namespace orvi
