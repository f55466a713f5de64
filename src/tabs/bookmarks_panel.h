#pragma once
// The "Bookmark" tab: the add row and the cells, two to a row, that open their path.

#include "data/data.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvi {

inline constexpr std::size_t bookmark_columns = 2;

// The rules behind the blocks.

// A pasted path appended with its display name; the input is emptied. False (input kept) when
// nothing is left of it after trimming.
bool submit_bookmark(std::vector<Bookmark> &bookmarks, std::string &input);
// "DIR" for an existing folder, else the extension in upper case, else "FILE".
std::string bookmark_badge(const std::string &path);
// The extension of the path's last component in upper case (full Unicode mapping), or empty.
std::string upper_extension(const std::string &path);
// Rows of cells for n bookmarks: (index of the row's first bookmark, how many), two to a row.
struct BookmarkRowSpan {
    std::size_t first = 0, count = 0;
    bool operator==(const BookmarkRowSpan &) const = default;
};
std::vector<BookmarkRowSpan> bookmark_rows(std::size_t n);
// Removes the bookmark the slot names (past the end: ignored). True when removed.
bool apply_bookmark_removal(std::vector<Bookmark> &bookmarks, std::optional<std::size_t> remove);

// The blocks.

void bookmark_add_row(Data &data, std::string &bookmark_input);
// One row of cells. A click on a cell opens its path with shell_open and returns its index;
// a click on its "✕" puts the index into `remove` instead.
std::optional<std::size_t> bookmark_list(std::span<const Bookmark> row, std::size_t row_number,
                                         std::size_t columns, float cell_width,
                                         std::optional<std::size_t> &remove);
void bookmark_row_frame(const Bookmark &bookmark, float cell_width, std::optional<std::size_t> &remove,
                        std::size_t index);
void bookmark_row(const Bookmark &bookmark, float cell_width, std::optional<std::size_t> &remove,
                  std::size_t index);
void bookmark_text(const Bookmark &bookmark, float cell_width);

} // namespace orvi
