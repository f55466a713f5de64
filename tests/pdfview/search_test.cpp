#include "pdfview/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvi {
namespace {

std::string repeat(char c, std::size_t n) {
    return std::string(n, c);
}

std::string dotted_i(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "\u0130";
    return s;
}

struct SearchCase {
    const char* name;
    std::string query;
    std::vector<std::string> texts;
    std::vector<SearchHit> hits;
};

class SearchPages : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchPages, GivesTheHitsOfThePages) {
    const SearchCase& c = GetParam();
    EXPECT_EQ(search_pages(c.query, c.texts), c.hits);
}

// 30 characters before the match: the snippet starts at the page's start, no leading "…".
const std::string at_30 = repeat('x', 30) + "needle" + repeat('y', 50);
// 31 characters before: the snippet starts at character 1 and begins with "…".
const std::string at_31 = repeat('x', 31) + "needle" + repeat('y', 50);

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchPages,
    ::testing::Values(
        SearchCase{"BlanksOnly", "   \t ", {"a b c"}, {}}, SearchCase{"Empty", "", {"a b c"}, {}},
        SearchCase{"NoMatch", "zzz", {"a b c", "d"}, {}},
        SearchCase{
            "MatchAt30", "needle", {at_30}, {{0, repeat('x', 30) + "needle" + repeat('y', 40) + "… (1)"}}},
        SearchCase{"MatchAt31",
                   "needle",
                   {at_31},
                   {{0, "…" + repeat('x', 30) + "needle" + repeat('y', 40) + "… (1)"}}},
        SearchCase{"ThreeMatchesCountOnce", "ab", {"ab cd ab ef ab"}, {{0, "ab cd ab ef ab… (3)"}}},
        SearchCase{"OverlappingCountOnce", "aa", {"aaa"}, {{0, "aaa… (1)"}}},
        SearchCase{"OnePerPageInOrder", "x", {"x", "none", "yx"}, {{0, "x… (1)"}, {2, "yx… (1)"}}},
        SearchCase{"CaseIgnoredSnippetKeepsCase", "  HOA ", {"Bông Hoa đẹp"}, {{0, "Bông Hoa đẹp… (1)"}}},
        SearchCase{"VietnameseUpperCase", "ĐƯỜNG", {"con đường nhỏ"}, {{0, "con đường nhỏ… (1)"}}},
        SearchCase{"WhiteSpaceCollapsed", "b", {"  a \n\n b\t\tc  "}, {{0, "a b c… (1)"}}},
        // Each İ becomes two characters when lower-cased, so positions found in the lower-cased
        // text run ahead of the page text: the window is cut at the text's end, or is empty when
        // it begins past it. Neither may fail.
        SearchCase{"LowerCasingLongerWindowCut",
                   "needle",
                   {dotted_i(20) + "needle"},
                   {{0, "…" + dotted_i(10) + "needle… (1)"}}},
        SearchCase{"LowerCasingLongerWindowPastEnd", "needle", {dotted_i(40) + "needle"}, {{0, "…… (1)"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnicodeLower, DottedCapitalIBecomesTwoCharacters) {
    EXPECT_EQ(unicode_lower(U"\u0130A\u1EA0"), std::u32string(U"i\u0307a\u1EA1"));
}

TEST(SearchText, WaitsForThePageTextsAndClearsOldHits) {
    PdfViewer viewer;
    viewer.search_query = "a";
    viewer.search_results = {{5, "old"}};
    search_text(viewer);
    EXPECT_TRUE(viewer.search_results.empty());
    viewer.page_texts = std::vector<std::string>{"b", "a"};
    search_text(viewer);
    EXPECT_EQ(viewer.search_results, (std::vector<SearchHit>{{1, "a… (1)"}}));
}

} // namespace
} // namespace orvi
