// One copy per session: an advisory lock in the runtime folder, held for the process's life.

#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "sys/single_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace orvi::testing {
namespace {

bool has_lock_file(const std::filesystem::path& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".lock")
            return true;
    return false;
}

TEST(SingleInstance, TheFirstClaimHoldsTheLockAndLaterClaimsFail) {
    TempDir runtime;
    ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", runtime.path().string());
    EXPECT_TRUE(sys::claim_single_instance());
    EXPECT_TRUE(has_lock_file(runtime.path()));
    // A second claim opens the file anew, as a second process would, and finds it locked.
    EXPECT_FALSE(sys::claim_single_instance());
    EXPECT_FALSE(sys::claim_single_instance());
}

TEST(SingleInstance, WithoutARuntimeFolderTheTemporaryFolderHoldsTheLock) {
    TempDir tmp;
    ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", std::nullopt);
    env.set("TMPDIR", tmp.path().string());
    EXPECT_TRUE(sys::claim_single_instance());
    EXPECT_TRUE(has_lock_file(tmp.path()));
    EXPECT_FALSE(sys::claim_single_instance());
}

TEST(SingleInstance, ALockThatCannotBeMadeDoesNotStopStartUp) {
    ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", "/nonexistent/orvi-runtime");
    EXPECT_TRUE(sys::claim_single_instance());
    EXPECT_TRUE(sys::claim_single_instance());
}

} // namespace
} // namespace orvi::testing
