// The environment facility against the real calls: values outside the ANSI code page (what the C
// library's getenv turns into question marks) arrive whole, as text and as paths.

#include "sys/environment.h"

#include "base/utf8.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace orvi {
namespace {

constexpr const wchar_t* name = L"ORVI_ENVIRONMENT_TEST";

class Win32Environment : public ::testing::Test {
protected:
    void TearDown() override { SetEnvironmentVariableW(name, nullptr); }
};

TEST_F(Win32Environment, VietnameseValuesArriveAsUtf8TextAndAsTheSamePath) {
    ASSERT_TRUE(SetEnvironmentVariableW(name, L"C:\\Tài liệu\\Báo cáo ệ.pdf"));
    EXPECT_EQ(sys::env_text("ORVI_ENVIRONMENT_TEST"), std::optional<std::string>("C:\\Tài liệu\\Báo cáo ệ.pdf"));
    auto path = sys::env_path("ORVI_ENVIRONMENT_TEST");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->native(), std::wstring(L"C:\\Tài liệu\\Báo cáo ệ.pdf"));
    EXPECT_EQ(path->filename().native(), std::wstring(L"Báo cáo ệ.pdf"));
}

TEST_F(Win32Environment, UnsetEmptyAndInvalidValues) {
    EXPECT_FALSE(sys::env_text("ORVI_ENVIRONMENT_TEST").has_value());
    EXPECT_FALSE(sys::env_path("ORVI_ENVIRONMENT_TEST").has_value());

    ASSERT_TRUE(SetEnvironmentVariableW(name, L""));
    EXPECT_EQ(sys::env_text("ORVI_ENVIRONMENT_TEST"), std::optional<std::string>(""));

    // An unpaired surrogate stays visible as text that is not valid UTF-8 (checks that refuse
    // invalid values see it), while a pair becomes its character.
    ASSERT_TRUE(SetEnvironmentVariableW(name, L"a\xD800z \xD83D\xDE00"));
    auto text = sys::env_text("ORVI_ENVIRONMENT_TEST");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "a\xED\xA0\x80z \xF0\x9F\x98\x80");
    EXPECT_FALSE(is_valid_utf8(*text));
}

} // namespace
} // namespace orvi
