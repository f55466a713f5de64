#include "sys/office.h"

#include "base/utf8.h"

#include <openssl/evp.h>

namespace orvi::sys {

std::string utf16le_bytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    auto unit = [&](char16_t u) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    };
    for (char32_t c : decode_utf8(text)) {
        if (c < 0x10000) {
            unit(static_cast<char16_t>(c));
            continue;
        }
        char32_t v = c - 0x10000;
        unit(static_cast<char16_t>(0xD800 + (v >> 10)));
        unit(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
    return bytes;
}

namespace {

std::string base64(std::string_view bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

} // namespace

std::vector<std::string> powershell_script_arguments(std::string_view script) {
    return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy",
            "Bypass",     "-EncodedCommand", base64(utf16le_bytes(script))};
}

} // namespace orvi::sys
