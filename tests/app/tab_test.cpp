/*
 * Checks that tab ids equal their table index, that an id past the end has an empty label, and
 * which strings parse to an id.
 */
#include "app/tab.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

TEST(Tab, TableOrderAndLabels) {
    const char* labels[] = {"Hiện tại", "Clipboard", "Gửi", "Ghi chú", "Bookmark", "Công cụ", "Vườn"};
    for (Tab id = 0; id < 7; ++id) {
        EXPECT_EQ(tab_table[id].id, id);
        EXPECT_EQ(tab_label(id), labels[id]);
    }
    EXPECT_EQ(tab_label(7), "");
}

TEST(Tab, ParseAcceptsExactlyTheIds) {
    for (char c = '0'; c <= '6'; ++c)
        EXPECT_EQ(parse_tab(std::string(1, c)), Tab(c - '0'));
    // One plus sign and leading zeros are accepted; the value decides, not the length.
    EXPECT_EQ(parse_tab("+4"), Tab(4));
    EXPECT_EQ(parse_tab("004"), Tab(4));
    EXPECT_EQ(parse_tab("0000000000000000000000006"), Tab(6));
    // The last one exceeds 64 bits and must be refused, not wrapped into range.
    for (const char* bad : {"", "7", "-1", "+", "++1", " 3", "3 ", "x", "10", "255", "99999999999999999999"})
        EXPECT_EQ(parse_tab(bad), std::nullopt) << bad;
}

} // namespace
} // namespace orvi
