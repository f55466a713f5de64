#include "clipboard/clip_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace orvi {
namespace {

// The reference FNV-1a 64 of the sampled bytes, written out independently.
std::uint64_t reference(const std::string& s) {
    std::uint64_t h = 14695981039346656037ull;
    std::size_t k = s.size() >= 4096 ? s.size() / 4096 : 1;
    for (std::size_t i = 0; i < s.size(); i += k)
        h = (h ^ static_cast<unsigned char>(s[i])) * 1099511628211ull;
    return h ^ s.size();
}

TEST(ClipHash, KnownValuesAndSampling) {
    // Empty: the offset basis xor 0. "a": FNV-1a("a") xor 1.
    EXPECT_EQ(clip_hash(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(clip_hash("a"), 0xaf63dc4c8601ec8cull ^ 1);
    for (std::size_t n : {1u, 4095u, 4096u, 8191u, 8192u, 100000u}) {
        std::string s(n, '\0');
        for (std::size_t i = 0; i < n; ++i)
            s[i] = static_cast<char>(i * 131 + 7);
        EXPECT_EQ(clip_hash(s), reference(s)) << n;
    }
}

TEST(ClipHash, LengthAndSampledBytesDecide) {
    std::string a(10000, 'x'), b = a;
    // With n = 10,000 the step is 2: odd positions are not read.
    b[1] = 'y';
    EXPECT_EQ(clip_hash(a), clip_hash(b));
    b[2] = 'y';
    EXPECT_NE(clip_hash(a), clip_hash(b));
    EXPECT_NE(clip_hash(std::string(10, 'x')), clip_hash(std::string(11, 'x')));
}

} // namespace
} // namespace orvi
