// Loading a part of the program from beside it: the entry found and called, and the failures as
// display texts.

#include "sys/program_part.h"

#include <gtest/gtest.h>

#include <string>

namespace orvi::sys {
namespace {

// One part beside the test program (a build tree), one in ../lib/orvi from its folder (the
// installed layout).
TEST(ProgramPart, TheEntryOfAPartBesideTheProgramOrInstalledIsFoundAndAnswersTheSameEveryTime) {
    for (const char* file : {"orvi-test-part.so", "orvi-test-part-installed.so"}) {
        auto first = program_part_entry(file, "orvi_test_part_answer");
        ASSERT_TRUE(first.has_value()) << first.error();
        EXPECT_EQ(reinterpret_cast<int (*)()>(*first)(), 42) << file;
        auto second = program_part_entry(file, "orvi_test_part_answer");
        ASSERT_TRUE(second.has_value()) << second.error();
        EXPECT_EQ(*second, *first) << file;
    }
}

TEST(ProgramPart, AMissingPartOrEntryIsADisplayTextNamingIt) {
    struct Case {
        std::string file;
        const char* entry;
        std::string starts;
        std::string names;
    };
    const Case cases[] = {
        {"orvi-no-such-part.so", "orvi_test_part_answer", "Không tải được orvi-no-such-part.so: ", "không thấy tệp"},
        {"orvi-test-part.so", "orvi_no_such_entry", "Không tải được orvi-test-part.so: ", "orvi_no_such_entry"},
    };
    for (const Case& c : cases) {
        auto entry = program_part_entry(c.file, c.entry);
        ASSERT_FALSE(entry.has_value()) << c.file << " " << c.entry;
        EXPECT_EQ(entry.error().rfind(c.starts, 0), 0u) << entry.error();
        EXPECT_NE(entry.error().find(c.names), std::string::npos) << entry.error();
    }
}

} // namespace
} // namespace orvi::sys
