#include "sys/secret.h"

#include "sys/win32/wide.h"

#include <windows.h>

#include <dpapi.h>

// A protected value is what CryptProtectData makes under the current user's data-protection key;
// the blob itself carries a random salt, so the same text never protects to the same bytes.

namespace orvi::sys {

namespace {

constexpr const char* unprotect_failed = "Không mở được mã truy cập đã bảo vệ";

DATA_BLOB blob_of(std::string_view bytes) {
    return DATA_BLOB{static_cast<DWORD>(bytes.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// Takes the output blob's bytes and frees it, wiping it first.
std::string take(DATA_BLOB& out) {
    std::string bytes(reinterpret_cast<const char*>(out.pbData), out.cbData);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return bytes;
}

} // namespace

std::expected<std::string, std::string> protect_secret(std::string_view plain) {
    DATA_BLOB in = blob_of(plain);
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::unexpected(win32::error_text(GetLastError()));
    return take(out);
}

std::expected<std::string, std::string> unprotect_secret(std::string_view protected_bytes) {
    DATA_BLOB in = blob_of(protected_bytes);
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::unexpected(unprotect_failed);
    return take(out);
}

} // namespace orvi::sys
