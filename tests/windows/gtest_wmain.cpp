// The entry of the Windows test programs: they are linked with -municode, which GoogleTest's own
// main does not provide for.

#include <gtest/gtest.h>

int wmain(int argc, wchar_t** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
