#include "data/share_token.h"

#include "sys/secret.h"

#include <openssl/evp.h>

namespace orvi {

std::string base64_encode(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

namespace {

bool is_base64_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

} // namespace

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    for (std::size_t i = 0; i < text.size() - padding; ++i)
        if (!is_base64_letter(text[i]))
            return std::nullopt;
    if (text.empty())
        return std::string();
    // EVP_DecodeBlock decodes whole groups and counts the padding as zero bytes.
    std::string out(3 * text.size() / 4, '\0');
    int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (written < 0 || static_cast<std::size_t>(written) != out.size())
        return std::nullopt;
    out.resize(out.size() - padding);
    return out;
}

void open_share_token(Settings& settings) {
    std::string_view text = settings.share_token;
    if (!text.starts_with(protected_token_marker)) {
        settings.share_token_stored = {settings.share_token, settings.share_token};
        return;
    }
    std::string stored = settings.share_token;
    std::string plain;
    if (auto bytes = base64_decode(text.substr(protected_token_marker.size())))
        if (auto opened = sys::unprotect_secret(*bytes))
            plain = std::move(*opened);
    settings.share_token = plain;
    settings.share_token_stored = {std::move(plain), std::move(stored)};
}

std::expected<void, std::string> protect_share_token(Settings& settings) {
    StoredToken& kept = settings.share_token_stored;
    if (settings.share_token == kept.plain &&
        (settings.share_token.empty() || kept.stored.starts_with(protected_token_marker)))
        return {};
    if (settings.share_token.empty()) {
        kept = {};
        return {};
    }
    auto bytes = sys::protect_secret(settings.share_token);
    if (!bytes)
        return std::unexpected(bytes.error());
    kept = {settings.share_token, std::string(protected_token_marker) + base64_encode(*bytes)};
    return {};
}

std::string sealed_share_token(const Settings& settings) {
    const StoredToken& kept = settings.share_token_stored;
    bool kept_protected = kept.stored.starts_with(protected_token_marker);
    if (kept_protected && settings.share_token == kept.plain)
        return kept.stored;
    if (settings.share_token.empty())
        return {};
    if (auto bytes = sys::protect_secret(settings.share_token))
        return std::string(protected_token_marker) + base64_encode(*bytes);
    // What the file held is already on the disk: keeping it puts nothing new in the clear.
    return kept.stored;
}

} // namespace orvi
