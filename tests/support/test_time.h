#pragma once
// How long a test may wait for another process. The sanitizer build runs every program several
// times slower, and a loaded machine slows it further; waits poll and return as soon as their
// condition holds, so a longer limit costs nothing when the machine is idle. The factor is read
// here only: the build's own, times ORVI_TEST_WAIT_SCALE when that is set to a whole number.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace orvi::testing {

inline int wait_scale() {
    static const int scale = [] {
#if defined(__SANITIZE_ADDRESS__)
        int build = 4;
#else
        int build = 1;
#endif
        const char* extra = std::getenv("ORVI_TEST_WAIT_SCALE");
        int factor = 1;
        if (extra) {
            try {
                factor = std::max(1, std::stoi(extra));
            } catch (...) {
                factor = 1;
            }
        }
        return build * factor;
    }();
    return scale;
}

// `limit` stretched by the wait factor.
template <typename Rep, typename Period>
std::chrono::milliseconds scaled(std::chrono::duration<Rep, Period> limit) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(limit) * wait_scale();
}

} // namespace orvi::testing
