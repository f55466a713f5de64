// Command lines and started programs: quoting read back by the system's own splitter, and children
// started with an environment and standard handles of ours, against the real calls.

#include "sys/win32/process_start.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace orvi {
namespace {

using sys::win32::append_argument;

// Builds command lines with append_argument and judges them by what the receiver makes of them:
// the system's splitter, or a real cmd.exe whose exit code or output is read. The line's first
// word is the program, even where its path is also given separately. Tests that start a child
// check the start before they wait on the process, since a failed start holds an error and no
// process.
std::vector<std::wstring> split_by_system(const std::wstring& line) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> out(words, words + count);
    // All the words lie in one allocation, so they are copied first and freed with a single call.
    LocalFree(words);
    return out;
}

std::wstring cmd_exe() {
    wchar_t folder[MAX_PATH];
    UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    // On success the count leaves out the closing zero, so the string holds just the path.
    return std::wstring(folder, n) + L"\\cmd.exe";
}

TEST(Win32CommandLine, EveryArgumentComesBackFromTheSystemsSplitter) {
    const std::vector<std::wstring> args = {
        L"C:\\Program Files\\Orvi\\orvi.exe", // the program: spaces, backslashes inside
        L"plain",
        L"", // empty
        L"two words",
        L"tab\there",
        L"say \"hi\"",              // quotes inside
        L"\"",                      // a lone quote
        L"ends\\",                  // a backslash before the closing quote
        L"C:\\folder with space\\", // backslash ending a quoted argument
        L"back\\\\\"quote",         // backslashes before a quote
        L"\\\\server\\share",       // leading backslashes, nothing to quote
        L"-env:UserInstallation=file:///C:/T%C3%A9",
        L"Tệp ảnh.docx", // outside Latin-1
    };
    // The program has to come first, as the splitter reads the first word by simpler rules in
    // which a backslash escapes nothing. In later words backslashes are special only before a
    // quote: the two in front of the quote in the tenth argument must be written as four, plus one
    // for the quote itself.
    std::wstring line;
    for (const auto& arg : args)
        append_argument(line, arg);
    EXPECT_EQ(split_by_system(line), args);
}

TEST(Win32CommandLine, PlainArgumentsStayUnquoted) {
    std::wstring line;
    for (const wchar_t* arg : {L"taskkill", L"/PID", L"42", L"/F"})
        append_argument(line, arg);
    EXPECT_EQ(line, L"taskkill /PID 42 /F");
}

TEST(Win32ProcessStart, ChildGetsTheGivenEnvironmentAndItsExitCodeComesBack) {
    std::wstring line;
    // The child expands the variable from its own environment, so exit code 7 shows that the block
    // reached it.
    for (const wchar_t* arg : {L"cmd.exe", L"/c", L"exit %ORVI_TEST_CODE%"})
        append_argument(line, arg);
    // Our environment with one variable more.
    std::wstring block;
    if (wchar_t* env = GetEnvironmentStringsW()) {
        // The block is a run of zero-ended strings closed by an empty one, as in A=1, zero, B=2,
        // zero, zero. Each step passes one string and its zero; the empty string stops the loop.
        for (const wchar_t* e = env; *e; e += wcslen(e) + 1) {
            block += e;
            block += L'\0';
        }
        FreeEnvironmentStringsW(env);
    }
    block += L"ORVI_TEST_CODE=7";
    // The first zero ends this variable, the second ends the block.
    block += L'\0';
    block += L'\0';
    auto process = sys::win32::start_process({cmd_exe(), line, CREATE_NO_WINDOW, block, {}});
    ASSERT_TRUE(process) << process.error();
    EXPECT_EQ(sys::win32::wait_for_exit(*process), 7);
}

TEST(Win32ProcessStart, ChildWritesToTheGivenStandardOutput) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_pipe = nullptr, write_pipe = nullptr;
    ASSERT_TRUE(CreatePipe(&read_pipe, &write_pipe, &inherit, 0));
    sys::win32::Handle read_end(read_pipe), write_end(write_pipe);
    // Both ends were created inheritable; the child is to get only the write end.
    SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);

    std::wstring line;
    for (const wchar_t* arg : {L"cmd.exe", L"/c", L"echo orvi"})
        append_argument(line, arg);
    auto process = sys::win32::start_process(
        {L"",
         line,
         CREATE_NO_WINDOW,
         {},
         sys::win32::StandardHandles{GetStdHandle(STD_INPUT_HANDLE), write_end.get(), write_end.get()}});
    // Our copy of the write end must go before the reading starts. The pipe reports its end only
    // when the last write handle is closed, so the loop below would otherwise never finish.
    write_end.reset();
    ASSERT_TRUE(process) << process.error();
    // Waiting before reading works because the output is a few bytes. A child that filled the pipe
    // would block on its write and never exit.
    EXPECT_EQ(sys::win32::wait_for_exit(*process), 0);

    std::string output;
    char buffer[256];
    DWORD n = 0;
    while (ReadFile(read_end.get(), buffer, sizeof buffer, &n, nullptr) && n > 0)
        output.append(buffer, n);
    // echo adds a line end, which is left out of the comparison.
    EXPECT_EQ(output.substr(0, 4), "orvi");
}

TEST(Win32ProcessStart, MissingProgramIsTheSystemsMessage) {
    std::wstring missing = L"C:\\no such folder\\no such program.exe";
    std::wstring line;
    append_argument(line, missing);
    auto process = sys::win32::start_process({missing, line, DETACHED_PROCESS, {}, {}});
    ASSERT_FALSE(process);
    EXPECT_FALSE(process.error().empty());
    // System message texts usually end in a line break; the error must come without it.
    EXPECT_NE(process.error().back(), '\n');
}

} // namespace
} // namespace orvi
