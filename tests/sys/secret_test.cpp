/*
 * Seals and opens short texts with a key kept in a file under the user's data folder, which the
 * fixture redirects to a temporary one. Sealing creates the key file on first use, while opening
 * works with an existing key and otherwise fails. The tests cover the sealed format's size,
 * changed input, a different or damaged key, and several threads racing to create the first key.
 */
#include "sys/secret.h"

#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace orvi::sys {
namespace {

namespace fs = std::filesystem;
using orvi::testing::read_file;
using orvi::testing::TempDir;
using orvi::testing::write_file;

// Points the user's data folder at a private folder for the test.
class Secret : public ::testing::Test {
protected:
    void SetUp() override { use_data_home(dir / "share"); }
    void use_data_home(const fs::path& path) { m_env.set("XDG_DATA_HOME", path.native()); }
    fs::path key_file() const { return dir / "share" / "Orvi" / "secret.key"; }

    TempDir dir;

private:
    orvi::testing::ScopedEnv m_env;
};

TEST_F(Secret, RoundTripsAndNeverRepeatsOrShowsThePlainText) {
    for (std::string plain : {std::string(), std::string("mã truy cập"), std::string(5000, '\0')}) {
        auto first = protect_secret(plain);
        auto second = protect_secret(plain);
        ASSERT_TRUE(first.has_value());
        ASSERT_TRUE(second.has_value());
        // Sealing adds a fixed 28 bytes: an empty text gives 28 and the 5000 zero bytes give 5028.
        EXPECT_EQ(first->size(), 12 + plain.size() + 16);
        EXPECT_NE(*first, *second) << "each protection takes a fresh nonce";
        // An empty string is found at position 0 of anything, so the search is meaningful only for
        // real content.
        if (!plain.empty()) {
            EXPECT_EQ(first->find(plain), std::string::npos);
        }
        EXPECT_EQ(unprotect_secret(*first), plain);
        EXPECT_EQ(unprotect_secret(*second), plain);
    }
}

TEST_F(Secret, AnyChangedByteIsRefused) {
    std::string sealed = protect_secret("mã").value();
    // One bit is flipped at each position in turn, so no part of the sealed text may go unchecked.
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        std::string changed = sealed;
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        EXPECT_FALSE(unprotect_secret(changed).has_value()) << "byte " << i;
    }
    EXPECT_FALSE(unprotect_secret(sealed.substr(0, sealed.size() - 1)).has_value());
    EXPECT_FALSE(unprotect_secret(sealed + "x").has_value());
    EXPECT_FALSE(unprotect_secret("").has_value());
    // One byte below the 28 that even an empty text takes up.
    EXPECT_FALSE(unprotect_secret(std::string(27, 'a')).has_value());
}

TEST_F(Secret, AnotherUsersKeyCannotOpenIt) {
    std::string sealed = protect_secret("mã").value();
    // The data folder is switched within one process, so this also requires the key to follow the
    // folder and not stay cached from the first call.
    use_data_home(dir / "other");
    EXPECT_FALSE(unprotect_secret(sealed).has_value());
    EXPECT_FALSE(fs::exists(dir / "other" / "Orvi" / "secret.key")) << "opening never makes a key";
    // Sealing creates a key in the second folder, so the next refusal comes from a key that
    // differs, not from one that is absent.
    ASSERT_TRUE(protect_secret("x").has_value());
    EXPECT_FALSE(unprotect_secret(sealed).has_value());
}

TEST_F(Secret, DamagedKeyFileIsNeitherUsedNorReplaced) {
    write_file(key_file(), "short");
    EXPECT_FALSE(protect_secret("mã").has_value());
    // Overwriting the file would destroy whatever is left of a key that earlier texts may depend
    // on.
    EXPECT_EQ(read_file(key_file()), "short");
}

TEST_F(Secret, KeyFolderUnderAFileFailsWithoutCrashing) {
    write_file(dir / "share", "not a folder");
    EXPECT_FALSE(protect_secret("mã").has_value());
}

TEST_F(Secret, ConcurrentFirstUsesAllEndWithTheSameKey) {
    constexpr int count = 8;
    std::vector<std::string> sealed(count);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector sized beforehand, so no lock is needed. A
    // failure becomes an empty string, because an exception leaving a thread would end the
    // process.
    for (int i = 0; i < count; ++i)
        threads.emplace_back(
            [&sealed, i] { sealed[i] = protect_secret("mã " + std::to_string(i)).value_or(""); });
    for (auto& t : threads)
        t.join();
    // Opening uses the key that ended up on disk, so a thread that sealed with a key of its own
    // that lost the race fails here.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(unprotect_secret(sealed[i]), "mã " + std::to_string(i));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(key_file().parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary key file may stay behind";
}

} // namespace
} // namespace orvi::sys
