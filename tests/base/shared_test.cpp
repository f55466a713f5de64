/*
 * Checks a handle to a mutex-guarded value: copying or assigning the handle shares the value, and
 * a snapshot reads it back.
 */
#include "base/shared.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace orvi {
namespace {

TEST(Shared, CopiesShareOneValueGuardedByOneLock) {
    Shared<std::vector<int>> a;
    Shared<std::vector<int>> b = a;
    EXPECT_TRUE(a.same_as(b));
    std::vector<std::thread> threads;
    // The temporary from lock() lives until the end of the statement, so each push_back runs under
    // the lock; 8 * 1000 pushes must give 8000.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([handle = b] {
            for (int i = 0; i < 1000; ++i)
                handle.lock()->push_back(i);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(a.snapshot().size(), 8000u);
    EXPECT_FALSE(a.same_as(Shared<std::vector<int>>()));
}

TEST(Shared, OutlivesTheHandleThatMadeIt) {
    Shared<std::string> kept("x");
    {
        Shared<std::string> maker("unused");
        // Assignment switches kept to the other value, so the later write through maker shows in
        // it.
        kept = maker;
        maker.lock()->assign("written");
    }
    EXPECT_EQ(kept.snapshot(), "written");
}

} // namespace
} // namespace orvi

namespace orvi {
namespace {

TEST(Shared, NonConstHandlesCopyAsHandles) {
    Shared<std::vector<int>> a;
    Shared<std::vector<int>> b(a); // a non-const lvalue: a copy of the handle, not a new value
    b.lock()->push_back(1);
    EXPECT_EQ(a.snapshot().size(), 1u);
}

} // namespace
} // namespace orvi
