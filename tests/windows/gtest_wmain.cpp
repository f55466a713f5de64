// The entry of the Windows test programs: they are linked with -municode, which GoogleTest's own
// main does not provide for. ORVI_EXCLUDED_CASES (a GoogleTest negative filter, set per program by
// CMake) leaves out the cases that cannot hold on Windows; an explicit --gtest_filter replaces it.

#include <gtest/gtest.h>

int wmain(int argc, wchar_t** argv) {
#ifdef ORVI_EXCLUDED_CASES
    GTEST_FLAG_SET(filter, "-" ORVI_EXCLUDED_CASES);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
