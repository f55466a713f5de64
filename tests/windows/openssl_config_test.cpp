// The static OpenSSL of the Windows build reads no configuration by itself. Its compiled-in
// folder is the build machine's, which Windows reads from the root of the current drive, where any
// user may create it: a configuration planted there (or named by OPENSSL_CONF) must change nothing.

#include "secure/aead_key.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <windows.h>

#include <array>
#include <fstream>
#include <string>

namespace orvi {
namespace {

namespace fs = std::filesystem;

// Algorithms asked of a provider that does not exist: every fetch fails once this is in force.
constexpr const char* planted_config = R"(openssl_conf = planted
[planted]
alg_section = planted_algorithms
[planted_algorithms]
default_properties = provider=planted
)";

// The folder OpenSSL was built with, as it reports it: OPENSSLDIR: "…".
std::string built_openssl_dir() {
    std::string text = OpenSSL_version(OPENSSL_DIR);
    auto open = text.find('"'), close = text.rfind('"');
    return open == std::string::npos || close <= open ? std::string() : text.substr(open + 1, close - open - 1);
}

// What the LAN's key exchange and stream use: X25519, HKDF-SHA256, ChaCha20-Poly1305.
void lan_algorithms_work() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
    EXPECT_NE(key, nullptr) << "X25519";
    EVP_PKEY_free(key);
    EVP_KDF* hkdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    EXPECT_NE(hkdf, nullptr) << "HKDF";
    EVP_KDF_free(hkdf);
    EVP_MD* sha = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EXPECT_NE(sha, nullptr) << "SHA-256";
    EVP_MD_free(sha);
    std::array<std::uint8_t, 32> secret{};
    auto aead = make_aead_key(secret);
    ASSERT_TRUE(aead.has_value()) << aead.error();
    std::array<std::uint8_t, 4 + aead_tag_size> frame{1, 2, 3, 4};
    EXPECT_TRUE(aead->seal(7, std::span(frame).first(4), frame.data()));
    EXPECT_TRUE(aead->open_in_place(7, frame));
}

class PlantedOpensslConfig : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test of this fixture plants the same file: one at a time, across the test processes
        // that run side by side.
        turn = CreateMutexW(nullptr, FALSE, L"Local\\OrviPlantedOpensslConfigTest");
        ASSERT_NE(turn, nullptr);
        ASSERT_NE(WaitForSingleObject(turn, INFINITE), WAIT_FAILED);
        // The current drive is the one of this temporary folder: the compiled-in folder is read
        // from its root, as on a user's machine.
        ASSERT_TRUE(SetCurrentDirectoryW(dir.path().root_path().c_str()));
        std::string built = built_openssl_dir();
        ASSERT_FALSE(built.empty()) << OpenSSL_version(OPENSSL_DIR);
        planted = dir.path().root_path() / fs::path(built).relative_path() / "openssl.cnf";
        fs::create_directories(planted.parent_path());
        std::ofstream(planted) << planted_config;
        ASSERT_TRUE(fs::exists(planted));
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove(planted, ec);
        SetEnvironmentVariableW(L"OPENSSL_CONF", nullptr);
        if (turn) {
            ReleaseMutex(turn);
            CloseHandle(turn);
        }
    }
    HANDLE turn = nullptr;
    testing::TempDir dir;
    fs::path planted;
};

TEST_F(PlantedOpensslConfig, AtTheDriveRootIsIgnored) {
    lan_algorithms_work();
}

TEST_F(PlantedOpensslConfig, NamedByTheEnvironmentIsIgnored) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"OPENSSL_CONF", planted.c_str()));
    lan_algorithms_work();
}

// The planted file is one that would take effect: loaded on purpose, it stops every fetch.
TEST_F(PlantedOpensslConfig, WouldStopTheAlgorithmsIfLoaded) {
    OPENSSL_INIT_SETTINGS* settings = OPENSSL_INIT_new();
    std::string file = planted.string();
    OPENSSL_INIT_set_config_filename(settings, file.c_str());
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, settings);
    OPENSSL_INIT_free(settings);
    EVP_MD* sha = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EXPECT_EQ(sha, nullptr) << "the planted configuration did not apply when loaded";
    EVP_MD_free(sha);
    ERR_clear_error();
}

} // namespace
} // namespace orvi
