// The single-instance mutex, the start-with-Windows value and the protected secret, against the
// real calls.

#include "sys/autostart.h"
#include "sys/secret.h"
#include "sys/single_instance.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace orvi {
namespace {

// Claims the instance mutex, switches the start-up value on and off, and takes a secret through
// protection and back. The first two change state outside the test: a named object in the session
// and a value in the user's own registry. The autostart tests end by switching the value off, so
// an entry that was there before the run does not survive it. Secrets stay in memory.
constexpr const wchar_t* run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST(Win32SingleInstance, FirstClaimHoldsTheNamedMutexAndASecondIsRefused) {
    // Nothing here gives the claim up, so this has to be the first claim made in the process.
    ASSERT_TRUE(sys::claim_single_instance());
    // The mutex is there under its session-local name for any other copy to find.
    HANDLE other = OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\OrviIslandSingleton");
    ASSERT_NE(other, nullptr);
    CloseHandle(other);
    EXPECT_FALSE(sys::claim_single_instance());
}

// Empty when the value is missing or is not a string, because the type filter makes the query
// fail.
std::wstring stored_run_value() {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, run_key, L"Orvi", RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return {};
    // The first query gives the size in bytes with the closing zero: "ab" takes 6 bytes, so 3
    // characters. The resize below cuts the string at that zero.
    std::wstring value(size / sizeof(wchar_t), L'\0');
    RegGetValueW(HKEY_CURRENT_USER, run_key, L"Orvi", RRF_RT_REG_SZ, nullptr, value.data(), &size);
    value.resize(wcslen(value.c_str()));
    return value;
}

TEST(Win32Autostart, RunValueHoldsTheQuotedProgramPathAndIsRemovedAgain) {
    sys::set_autostart(false);
    EXPECT_FALSE(sys::autostart_enabled());

    sys::set_autostart(true);
    EXPECT_TRUE(sys::autostart_enabled());
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    // The quotes keep a path with spaces together as one program name.
    EXPECT_EQ(stored_run_value(), L"\"" + std::wstring(program) + L"\"");

    sys::set_autostart(false);
    EXPECT_FALSE(sys::autostart_enabled());
    EXPECT_EQ(stored_run_value(), L"");
}

TEST(Win32Autostart, ValueOfAnotherTypeCountsAsAbsent) {
    DWORD number = 1;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, run_key, L"Orvi", REG_DWORD, &number, sizeof number),
              ERROR_SUCCESS);
    EXPECT_FALSE(sys::autostart_enabled());
    // Clears away the number, which would otherwise stay in the user's registry.
    sys::set_autostart(false);
}

TEST(Win32Secret, ProtectedBytesComeBackOnlyUnchanged) {
    const std::string code = "mã-truy-cập 123";
    auto first = sys::protect_secret(code);
    auto second = sys::protect_secret(code);
    ASSERT_TRUE(first.has_value()) << first.error();
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_NE(*first, *second) << "the same text protects to different bytes";
    EXPECT_EQ(first->find(code), std::string::npos) << "the code is not readable in the protected bytes";

    auto plain = sys::unprotect_secret(*first);
    ASSERT_TRUE(plain.has_value()) << plain.error();
    EXPECT_EQ(*plain, code);

    std::string changed = *first;
    // Flipping one bit always changes the byte, and one changed byte must be enough for refusal.
    changed[changed.size() / 2] ^= 0x01;
    EXPECT_FALSE(sys::unprotect_secret(changed).has_value());
    EXPECT_FALSE(sys::unprotect_secret("not protected").has_value());
    // Empty input has a fixed text of its own to match; the two cases above need only fail.
    EXPECT_EQ(sys::unprotect_secret("").error(), "Không mở được mã truy cập đã bảo vệ");
}

} // namespace
} // namespace orvi
