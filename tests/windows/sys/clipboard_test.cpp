// The clipboard facility against the Windows clipboard: the sequence number, the exclusion format,
// text, images and file lists written by us and by another writer.

#include "sys/clipboard.h"
#include "sys/win32/clipboard_image.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace orvi {
namespace {

using namespace std::chrono_literals;

// Waits (generously) until the sequence number moves past `before`.
bool sequence_moves_past(std::uint64_t before) {
    // Any number other than `before` counts as a move, not only a larger one, so the caller must
    // take `before` ahead of the write it waits for. The steady clock keeps the 20 s limit
    // unaffected by changes to the system time; when it runs out the result is false.
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         std::chrono::steady_clock::now() < deadline;) {
        if (sys::clipboard_sequence_number() != before)
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Another program's write: formats set straight through the Win32 calls.
void foreign_write(std::initializer_list<std::pair<UINT, std::string>> formats) {
    // A failed ASSERT leaves only this helper, not the test that called it. The test then goes on
    // to its own checks, which find the clipboard without these formats.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    for (const auto& [format, bytes] : formats) {
        // The clipboard takes a movable global block. Once SetClipboardData has accepted it the
        // block belongs to the system, so it is unlocked first and not freed here.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        SetClipboardData(format, block);
    }
    CloseClipboard();
}

// The bytes of the text with its terminator, which CF_UNICODETEXT needs: L"ab" gives (2 + 1) × 2 =
// 6 bytes. The length comes from size(), so a zero inside the text does not shorten the block.
std::string wide_bytes(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

struct Win32Clipboard : ::testing::Test {
    // Runs before each test of the fixture; when the start fails, the test's body is not run.
    void SetUp() override { ASSERT_TRUE(sys::clipboard_start()); }
};

TEST_F(Win32Clipboard, OwnTextWriteMovesTheSequenceAndReadsBack) {
    auto before = sys::clipboard_sequence_number();
    ASSERT_TRUE(sys::clipboard_write_text("Xin chào, đảo Orvi"));
    ASSERT_TRUE(sequence_moves_past(before));
    EXPECT_EQ(sys::clipboard_read_text(), "Xin chào, đảo Orvi");
    // A plain text write must leave neither the exclusion mark nor a file list behind.
    EXPECT_FALSE(sys::clipboard_has_exclusion_mark());
    EXPECT_FALSE(sys::clipboard_read_files().has_value());
}

TEST_F(Win32Clipboard, WaitingForAChangeReturnsTheNewNumberOrTheSameOneAtTheLimit) {
    // Every call below is measured against this one number: the first sees no change within 20 ms,
    // the second is given a number that already differs and so has nothing to wait for, even with
    // a limit of 0 ms.
    auto seen = sys::clipboard_sequence_number();
    EXPECT_EQ(sys::clipboard_wait_for_change(seen, 5ms, 20ms), seen) << "nothing changed";
    EXPECT_EQ(sys::clipboard_wait_for_change(seen + 1, 5ms, 0ms), seen) << "already different";
    // The write may land before or during the wait below. Both orders pass, because `seen` was
    // read before the thread was started.
    auto writer = std::async(std::launch::async, [] { return sys::clipboard_write_text("đổi"); });
    auto changed = sys::clipboard_wait_for_change(seen, 5ms, 60s);
    ASSERT_TRUE(writer.get());
    EXPECT_NE(changed, seen);
}

TEST_F(Win32Clipboard, ForeignTextIsCutAtItsFirstZeroAndTheExclusionFormatIsSeen) {
    // Windows gives the same number to every program that registers the same name, which is how a
    // mark set here can be recognised by the facility.
    UINT exclusion = RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
    ASSERT_NE(exclusion, 0u);
    auto before = sys::clipboard_sequence_number();
    std::wstring text = L"mật khẩu";
    // The zero is appended by itself because a wide literal converted to a wstring would end at
    // it, and "rest" would never reach the clipboard.
    text.push_back(L'\0');
    text += L"rest";
    foreign_write({{CF_UNICODETEXT, wide_bytes(text)}, {exclusion, std::string(1, '\0')}});
    ASSERT_TRUE(sequence_moves_past(before));
    // The mark counts by being present, here with a single zero byte as its content. It does not
    // block reading: the text is still returned, and keeping away from marked content is left to
    // the caller.
    EXPECT_TRUE(sys::clipboard_has_exclusion_mark());
    EXPECT_EQ(sys::clipboard_read_text(), "mật khẩu");
}

TEST_F(Win32Clipboard, FileListsGoBothWaysInOrder) {
    std::vector<std::string> paths = {"C:\\users\\Tệp một.txt", "C:\\temp\\b.pdf"};
    auto before = sys::clipboard_sequence_number();
    ASSERT_TRUE(sys::clipboard_write_files(paths));
    ASSERT_TRUE(sequence_moves_past(before));
    EXPECT_EQ(sys::clipboard_read_files(), paths);
    // An empty list is refused rather than written as a list of no files.
    EXPECT_FALSE(sys::clipboard_write_files({}));

    // A list another program made with DragQueryFileW's layout.
    DROPFILES header{};
    // pFiles is the offset from the start of the block to the first path, so the list must follow
    // the header directly. fWide marks the paths as UTF-16.
    header.pFiles = sizeof header;
    header.fWide = TRUE;
    // Each path ends with a zero and one more zero ends the list. The zeros are added as
    // characters, since inside the literals they would cut the string short.
    std::wstring list = std::wstring(L"D:\\x.png") + L'\0' + L"D:\\ảnh\\y.jpg" + L'\0' + L'\0';
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(wchar_t));
    foreign_write({{CF_HDROP, bytes}});
    EXPECT_EQ(sys::clipboard_read_files(), (std::vector<std::string>{"D:\\x.png", "D:\\ảnh\\y.jpg"}));
}

// Another program's list may name devices, streams and relative paths, which copying the list back
// would open: only the drive and share paths of plain names are read.
TEST_F(Win32Clipboard, ForeignFileListsKeepPlainAbsolutePathsOnly) {
    DROPFILES header{};
    header.pFiles = sizeof header;
    header.fWide = TRUE;
    std::wstring list;
    // In order: a plain drive path, a device, a reserved name with an extension, a named stream, a
    // bare device name, a relative path, a path relative to the drive's current folder, a verbatim
    // path, one with a parent step, and a share path. Only the first and the last may come back;
    // the refused ones are dropped singly, without rejecting the list.
    for (const wchar_t* path : {L"C:\\users\\a.txt", L"\\\\.\\COM1", L"C:\\x\\nul.txt", L"C:\\a.txt:hidden",
                                L"CON", L"relative\\b.txt", L"C:x.txt", L"\\\\?\\C:\\y.txt", L"C:\\x\\..\\y.txt",
                                L"\\\\server\\share\\c.pdf"}) {
        list += path;
        list += L'\0';
    }
    list += L'\0';
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(wchar_t));
    foreign_write({{CF_HDROP, bytes}});
    EXPECT_EQ(sys::clipboard_read_files(),
              (std::vector<std::string>{"C:\\users\\a.txt", "\\\\server\\share\\c.pdf"}));
}

// What another program reads of one format: the bytes, none when the format is not offered.
std::optional<std::vector<std::uint8_t>> foreign_read(UINT format) {
    // A clipboard that cannot be opened gives the same empty result as a format that is not
    // offered.
    if (!OpenClipboard(nullptr))
        return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes;
    // The handle still belongs to the clipboard, so the bytes are copied out before CloseClipboard
    // and the handle is not freed.
    if (HANDLE data = GetClipboardData(format)) {
        if (const void* p = GlobalLock(data)) {
            // GlobalSize may exceed the size asked for at allocation, so the result can carry
            // extra bytes at its end. Callers should decode it or compare a prefix, not its whole
            // length.
            bytes.emplace(static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + GlobalSize(data));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return bytes;
}

TEST_F(Win32Clipboard, ImagesGoBothWaysAndTheSizeLimitHolds) {
    // 3 × 2 pixels, distinct colours and alphas.
    auto rgba = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{
        255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 10, 20, 30, 255, 40, 50, 60, 200, 70, 80, 90, 255});
    auto before = sys::clipboard_sequence_number();
    ASSERT_TRUE(sys::clipboard_write_image(3, 2, rgba));
    ASSERT_TRUE(sequence_moves_past(before));
    // Offered as PNG and as a bitmap, each holding the same pixels and alpha.
    auto png = foreign_read(RegisterClipboardFormatW(L"PNG"));
    ASSERT_TRUE(png.has_value()) << "no PNG on the clipboard";
    // Guards the eight-byte signature check below, which would otherwise step past the end of a
    // shorter block.
    ASSERT_GE(png->size(), 8u);
    EXPECT_EQ(std::string(png->begin(), png->begin() + 8), "\x89PNG\r\n\x1a\n");
    auto from_png = sys::win32::rgba_from_png(*png, 100);
    ASSERT_TRUE(from_png.has_value());
    EXPECT_EQ(from_png->rgba, *rgba);
    auto bitmap = foreign_read(CF_DIBV5);
    ASSERT_TRUE(bitmap.has_value()) << "no bitmap on the clipboard";
    auto from_dib = sys::win32::rgba_from_dib(*bitmap, 100);
    ASSERT_TRUE(from_dib.has_value());
    EXPECT_EQ(from_dib->rgba, *rgba);

    auto image = sys::clipboard_read_image(8'000'000);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(image->rgba, *rgba);
    // The limit counts pixels, not bytes: 3 × 2 = 6 is refused at 5, although the same image was
    // read above under a larger limit.
    EXPECT_FALSE(sys::clipboard_read_image(5).has_value()) << "6 pixels are over a limit of 5";
    EXPECT_FALSE(sys::clipboard_write_image(0, 2, rgba));
    // 4 × 2 pixels at four bytes each need 32 bytes and the buffer holds 24, so the write must
    // fail instead of reading past its end.
    EXPECT_FALSE(sys::clipboard_write_image(4, 2, rgba)) << "fewer bytes than the size needs";

    // A bottom-up 24-bit DIB from another program: rows padded to four bytes, BGR order.
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = 1;
    // A positive height means that the bottom row is stored first.
    info.biHeight = 2;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    std::string dib(reinterpret_cast<const char*>(&info), sizeof info);
    // One pixel takes three bytes and the fourth pads the row. The explicit length keeps that
    // zero, at which a plain literal would end.
    dib += std::string("\x03\x02\x01\x00", 4); // bottom row: R 1, G 2, B 3
    dib += std::string("\x06\x05\x04\x00", 4); // top row: R 4, G 5, B 6
    foreign_write({{CF_DIB, dib}});
    image = sys::clipboard_read_image(8'000'000);
    ASSERT_TRUE(image.has_value()) << "Windows offers a CF_DIB as CF_DIBV5 too";
    // The result starts with the top row, in RGB order, and pixels without an alpha of their own
    // come out opaque: 4, 5, 6, 255, then 1, 2, 3, 255.
    EXPECT_EQ(image->rgba, (std::vector<std::uint8_t>{4, 5, 6, 255, 1, 2, 3, 255}));
}

} // namespace
} // namespace orvi
