// sign-update: the release side of the self-update. Reads an installer and the Ed25519 private key
// (PEM, as `openssl genpkey -algorithm ed25519` writes it) and writes the manifest latest.json with
// `version`, `url`, `sha256` (lower case), `sig` (base64url, unpadded, over
// "orvi-update|{version}|{sha256}") and `notes`, exactly as the checker verifies them.
//
//   sign-update --key KEY.pem --installer Orvi-Setup-0.2.0.run --version 0.2.0
//               --url https://update.example/Orvi-Setup-0.2.0.run [--notes TEXT] [--out latest.json]

#include "base/base64url.h"
#include "update/update_text.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace {

int fail(const std::string& message) {
    std::cerr << "sign-update: " << message << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    for (int i = 1; i + 1 < argc; i += 2)
        args[argv[i]] = argv[i + 1];
    if (argc % 2 == 0 || !args.count("--key") || !args.count("--installer") || !args.count("--version") ||
        !args.count("--url"))
        return fail("usage: sign-update --key KEY.pem --installer FILE --version V --url URL [--notes TEXT] "
                    "[--out latest.json]");

    std::unique_ptr<FILE, decltype(&fclose)> key_file(fopen(args["--key"].c_str(), "rb"), fclose);
    if (!key_file)
        return fail("cannot read the key " + args["--key"]);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_PrivateKey(key_file.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return fail("the key is not an Ed25519 private key in PEM");

    std::ifstream in(args["--installer"], std::ios::binary);
    if (!in)
        return fail("cannot read the installer " + args["--installer"]);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &digest_size, EVP_sha256(), nullptr);
    std::string sha256 =
        orvi::hex_lower(std::string_view(reinterpret_cast<const char*>(digest), digest_size));

    const std::string& version = args["--version"];
    std::string text = "orvi-update|" + version + "|" + sha256;
    unsigned char sig[64];
    std::size_t sig_size = sizeof sig;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(md.get(), sig, &sig_size, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size()) != 1)
        return fail("signing failed");
    std::string sig_text = orvi::encode_base64url(std::string_view(reinterpret_cast<const char*>(sig), sig_size));

    // The manifest must verify the way the checker verifies it, under the key's public half.
    unsigned char pub[32];
    std::size_t pub_size = sizeof pub;
    EVP_PKEY_get_raw_public_key(key.get(), pub, &pub_size);
    std::string pub_text = orvi::encode_base64url(std::string_view(reinterpret_cast<const char*>(pub), pub_size));
    if (!orvi::manifest_signature_valid(pub_text, version, sha256, sig_text))
        return fail("the signature does not verify");

    nlohmann::ordered_json manifest = {{"version", version},
                                       {"url", args["--url"]},
                                       {"sha256", sha256},
                                       {"sig", sig_text},
                                       {"notes", args.count("--notes") ? args["--notes"] : ""}};
    std::string out_path = args.count("--out") ? args["--out"] : "latest.json";
    std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
    out << manifest.dump(2) << "\n";
    out.close();
    if (!out)
        return fail("cannot write " + out_path);
    std::cout << "public key " << pub_text << "\n";
    return 0;
}
