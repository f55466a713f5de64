/*
 * Gives a test both ends of an update: signed manifests and a server to fetch them from. A test
 * puts files into the host's folder, builds a manifest with a key and an address from url(), and
 * can afterwards count the requests in the log. The host's constructor waits for the child process
 * to print its port, because every address is built from it.
 */
#pragma once
// What the self-update tests stand on: an Ed25519 key of their own, manifests signed with it, and
// the loopback update host serving a folder.

#include "base/base64url.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "update/update_text.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace orvi::testing {

// A SHA-256 digest fills all 32 bytes and gives 64 hex digits.
inline std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[32];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr);
    return hex_lower(std::string_view(reinterpret_cast<const char*>(digest), n));
}

class TestKey {
public:
    // Makes a fresh pair for each object, so two TestKeys do not accept each other's signatures.
    // The context is needed only for the generation and is freed before m_key takes over the key.
    TestKey() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY* key = nullptr;
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
        m_key.reset(key);
    }
    // The public key as the checker carries it.
    std::string public_text() const {
        unsigned char raw[32];
        // On input n is the room in the buffer, on output the length written; 32 raw bytes become
        // 43 characters without padding.
        std::size_t n = sizeof raw;
        EVP_PKEY_get_raw_public_key(m_key.get(), raw, &n);
        return encode_base64url(std::string_view(reinterpret_cast<const char*>(raw), n));
    }
    std::string sign(std::string_view text) const {
        unsigned char sig[64];
        std::size_t n = sizeof sig;
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        // Ed25519 does its own hashing, so no digest is named, and the text must be signed in one
        // EVP_DigestSign call rather than in pieces.
        EVP_DigestSignInit(md, nullptr, nullptr, nullptr, m_key.get());
        EVP_DigestSign(md, sig, &n, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        EVP_MD_CTX_free(md);
        return encode_base64url(std::string_view(reinterpret_cast<const char*>(sig), n));
    }
    // A manifest whose signature covers "orvi-update|{version}|{sha256 as signed}".
    std::string manifest(const std::string& version, const std::string& url, const std::string& sha256,
                         const std::string& notes, std::string signed_sha256 = {}) const {
        // By default the signature covers the lower-cased digest while the manifest carries sha256
        // as given. Passing another signed_sha256 yields a manifest whose signature does not match
        // its digest.
        if (signed_sha256.empty())
            signed_sha256 = ascii_lower(sha256);
        nlohmann::json json = {{"version", version},
                               {"url", url},
                               {"sha256", sha256},
                               {"sig", sign("orvi-update|" + version + "|" + signed_sha256)},
                               {"notes", notes}};
        return json.dump();
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key{nullptr, EVP_PKEY_free};
};

// The loopback host over a folder of its own.
class UpdateHost {
public:
    // With -u Python does not buffer its output, so the port line reaches the pipe at once.
    UpdateHost() : m_process({"/usr/bin/python3", "-u", ORVI_UPDATE_HOST_SCRIPT, m_dir.path().string()}) {
        // Waiting for the line break ensures that the whole number is there; otherwise 43125 could
        // be read as 43.
        bool up = wait_until([&] { return m_process.out().find('\n') != std::string::npos; },
                             std::chrono::seconds(30));
        // GoogleTest's ASSERT macros cannot be used in a constructor, so the failure is recorded
        // and the port stays 0.
        if (!up)
            ADD_FAILURE() << "the update host did not start: " << m_process.err();
        else
            m_port = std::stoi(m_process.out());
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    void put(const std::string& name, const std::string& bytes) { write_file(m_dir / name, bytes); }
    // How many requests asked for `path`.
    int requests(const std::string& path) const {
        // Without a log there has been no request yet.
        std::error_code ec;
        if (!std::filesystem::exists(m_dir / "requests.log", ec))
            return 0;
        std::string log = read_file(m_dir / "requests.log");
        int n = 0;
        // Only whole lines count. For "/a" in a log of "/a" and "/b/a", the match at 0 counts, but
        // the one at 5 follows a 'b' and does not. The step stops at the line break, so the next
        // line is still searched from its start.
        for (std::size_t at = 0; (at = log.find(path + "\n", at)) != std::string::npos; at += path.size())
            if (at == 0 || log[at - 1] == '\n')
                ++n;
        return n;
    }

private:
    // Declared before the process because its path is an argument of the child; it is also
    // destroyed after it, so the folder outlasts the server.
    TempDir m_dir;
    ChildProcess m_process;
    int m_port = 0;
};

} // namespace orvi::testing
