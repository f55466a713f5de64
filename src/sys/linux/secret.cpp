#include "sys/secret.h"

#include "sys/files.h"
#include "sys/user_dirs.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// The user's key is 32 random bytes in $XDG_DATA_HOME/Orvi/secret.key (mode 0600, folder 0700),
// made on the first protection. A protected value is AES-256-GCM under that key:
//     nonce (12 random bytes) || ciphertext || tag (16 bytes)
// Anyone who can read the user's files can read the key: this keeps the code out of the data
// file (backups, copies, screenshots of it) the way the per-user key of the desktop does.

namespace orvi::sys {

namespace {

constexpr std::size_t key_size = 32;
constexpr std::size_t nonce_size = 12;
constexpr std::size_t tag_size = 16;

constexpr const char* protect_failed = "Không bảo vệ được mã truy cập";
constexpr const char* unprotect_failed = "Không mở được mã truy cập đã bảo vệ";

// The key, wiped from memory when it goes.
struct Key {
    std::array<unsigned char, key_size> bytes{};
    ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

std::filesystem::path key_folder() { return data_dir() / "Orvi"; }

std::expected<void, std::string> read_key(const std::filesystem::path& path, Key& key) {
    ReadResult read = read_whole_file(path);
    if (read.outcome != ReadOutcome::Read)
        return std::unexpected(read.outcome == ReadOutcome::Missing ? std::string("no key") : read.error);
    bool ok = read.bytes.size() == key_size;
    if (ok)
        std::memcpy(key.bytes.data(), read.bytes.data(), key_size);
    OPENSSL_cleanse(read.bytes.data(), read.bytes.size());
    if (!ok)
        return std::unexpected("damaged key file");
    return {};
}

// Writes a fresh key under a private temporary name and links it into place: the link fails when
// another process was first, and then its key is the one every process uses. A reader never
// sees a half-written key.
std::expected<void, std::string> create_key(const std::filesystem::path& path, Key& key) {
    std::filesystem::path folder = path.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(std::strerror(errno));

    std::string temp = (folder / "secret.key.XXXXXX").string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return std::unexpected(std::strerror(errno));
    Key fresh;
    bool written = RAND_bytes(fresh.bytes.data(), key_size) == 1 &&
                   ::write(fd, fresh.bytes.data(), key_size) == static_cast<ssize_t>(key_size) &&
                   ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written) {
        ::unlink(temp.c_str());
        return std::unexpected("cannot write key");
    }
    int linked = ::link(temp.c_str(), path.c_str());
    int link_errno = errno;
    ::unlink(temp.c_str());
    if (linked != 0 && link_errno != EEXIST)
        return std::unexpected(std::strerror(link_errno));
    if (linked == 0) {
        int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return read_key(path, key);
}

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

} // namespace

std::expected<std::string, std::string> protect_secret(std::string_view plain) {
    std::filesystem::path path = key_folder() / "secret.key";
    Key key;
    if (!read_key(path, key)) {
        // The reason the key could not be made is what the user can act on (a folder that is
        // not one, no room, no permission).
        if (auto created = create_key(path, key); !created)
            return std::unexpected(created.error());
    }

    std::string out(nonce_size + plain.size() + tag_size, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    auto* body = nonce + nonce_size;
    if (RAND_bytes(nonce, nonce_size) != 1)
        return std::unexpected(protect_failed);
    Cipher ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int tail = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), body, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), body + len, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tag_size, body + plain.size()) != 1)
        return std::unexpected(protect_failed);
    return out;
}

std::expected<std::string, std::string> unprotect_secret(std::string_view protected_bytes) {
    if (protected_bytes.size() < nonce_size + tag_size)
        return std::unexpected(unprotect_failed);
    // Opening never makes a key: without the one that protected the value there is nothing to open.
    Key key;
    if (!read_key(key_folder() / "secret.key", key))
        return std::unexpected(unprotect_failed);

    auto* nonce = reinterpret_cast<const unsigned char*>(protected_bytes.data());
    const unsigned char* body = nonce + nonce_size;
    std::size_t body_size = protected_bytes.size() - nonce_size - tag_size;
    std::array<unsigned char, tag_size> tag{};
    std::memcpy(tag.data(), body + body_size, tag_size);

    std::string plain(body_size, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    Cipher ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int tail = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out, &len, body, static_cast<int>(body_size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tag_size, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out + len, &tail) != 1) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::unexpected(unprotect_failed);
    }
    return plain;
}

} // namespace orvi::sys
