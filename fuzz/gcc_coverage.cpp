// GCC's coverage marks (-fsanitize-coverage=trace-pc) as libFuzzer's 8-bit counters: each block
// that runs bumps the counter its address hashes to. The comparison marks (trace-cmp) go to
// libFuzzer's own handlers directly.

#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);

namespace {

constexpr std::size_t counter_count = 1 << 16;
alignas(64) std::uint8_t counters[counter_count];

struct RegisterCounters {
    RegisterCounters() { __sanitizer_cov_8bit_counters_init(counters, counters + counter_count); }
} register_counters;

} // namespace

extern "C" __attribute__((no_sanitize_coverage, no_sanitize("address", "undefined"))) void
__wrap___sanitizer_cov_trace_pc() {
    auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    ++counters[(pc ^ (pc >> 16)) & (counter_count - 1)];
}

// GCC also marks floating-point comparisons, which libFuzzer has no use for.
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double, double) {}
