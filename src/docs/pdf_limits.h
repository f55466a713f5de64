#pragma once
// Limits on the shape of a PDF before the object model walks it. The model walks the page tree
// and nested values recursively, so an outside file that nests deeply enough would end the whole
// program with a stack overflow; these checks walk without recursion and refuse such a file first.
// open_pdf_document applies check_page_tree to every document it loads.

#include <qpdf/QPDF.hh>

#include <cstddef>
#include <expected>
#include <string>

namespace orvi {

// Page-tree levels, far beyond any real document (a balanced tree of 10 levels holds billions
// of pages) and far below what the model's recursive walks need of a job thread's stack.
inline constexpr std::size_t max_page_tree_depth = 1000;

// Page-tree entries visited in all: a tree whose nodes are shared many times over would
// otherwise unfold into exponentially many pages.
inline constexpr std::size_t max_page_tree_visits = 1'000'000;

// Nesting of arrays and dictionaries inside one object that our own copies follow.
inline constexpr std::size_t max_value_nesting = 1000;

// Walks the page tree from the catalog's /Pages the way the model does (descending into every
// kid that has /Kids) and fails, with the reason for "Không đọc được {path}: {reason}", when the
// tree is deeper than max_page_tree_depth, loops, or has more than max_page_tree_visits entries.
std::expected<void, std::string> check_page_tree(QPDF& pdf);

} // namespace orvi
