#include "sys/clipboard.h"

#include "sys/file_names.h"
#include "sys/service_thread.h"

#include "sys/win32/clipboard_image.h"
#include "sys/win32/wide.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace orvi::sys {

namespace {

// Messages from WM_APP upwards are left to applications, so this one cannot be mistaken for a
// system message.
constexpr UINT run_writes_message = WM_APP + 2;
constexpr auto start_timeout = std::chrono::seconds(10);

// The clipboard's own thread: a message-only window that owns what this program writes (the
// clipboard refuses data from an owner-less open) and runs the queued writes in order.
struct Facility {
    std::once_flag once;
    // Cleared by the stop function; queue_write() refuses work while it is false.
    std::atomic<bool> up{false};
    // Null until the thread has created its window, and again after a stop.
    std::atomic<HWND> window{nullptr};
    // Guards `writes` alone; the two atomics are read without it.
    std::mutex mutex;
    std::deque<std::function<void(HWND)>> writes;
};

Facility& facility() {
    static Facility f;
    return f;
}

UINT registered(const wchar_t* name) {
    return RegisterClipboardFormatW(name);
}

// Opens the clipboard for a read or a write: another program may hold it for a moment, so the
// open is tried six times, 5 ms apart.
class OpenClipboardScope {
public:
    explicit OpenClipboardScope(HWND owner) {
        for (int attempt = 0; attempt < 6 && !m_open; ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            m_open = OpenClipboard(owner) != 0;
        }
    }
    // Closes only what this object opened, so a failed open never closes the clipboard under other
    // code.
    ~OpenClipboardScope() {
        if (m_open)
            CloseClipboard();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    explicit operator bool() const { return m_open; }

private:
    bool m_open = false;
};

// The bytes of a clipboard format, copied out under its global lock.
std::optional<std::vector<std::uint8_t>> read_format(UINT format) {
    // The format is 0 when its registration failed. Testing for availability first spares the open
    // and its retries when there is nothing to read.
    if (!format || !IsClipboardFormatAvailable(format))
        return std::nullopt;
    OpenClipboardScope open(nullptr);
    if (!open)
        return std::nullopt;
    // The handle stays the clipboard's property: it is not freed here, and the bytes must be
    // copied before `open` closes the clipboard.
    HANDLE data = GetClipboardData(format);
    if (!data)
        return std::nullopt;
    const void* bytes = GlobalLock(data);
    if (!bytes)
        return std::nullopt;
    // GlobalSize() can exceed the size first asked for, so callers must cope with extra bytes at
    // the end.
    std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(bytes),
                                   static_cast<const std::uint8_t*>(bytes) + GlobalSize(data));
    GlobalUnlock(data);
    return copy;
}

// A movable global block holding the bytes, for SetClipboardData.
HGLOBAL global_of(const void* bytes, std::size_t size) {
    // SetClipboardData() requires memory allocated as movable.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    void* target = GlobalLock(block);
    if (!target) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(target, bytes, size);
    GlobalUnlock(block);
    return block;
}

// Puts one format's bytes on the open clipboard.
void set_format(UINT format, const void* bytes, std::size_t size) {
    HGLOBAL block = global_of(bytes, size);
    // On success the clipboard owns the block; on failure it is still ours.
    if (block && !SetClipboardData(format, block))
        GlobalFree(block);
}

// Replaces the clipboard's content with one format's bytes.
void replace_content(HWND owner, UINT format, const void* bytes, std::size_t size) {
    OpenClipboardScope open(owner);
    if (!open || !EmptyClipboard())
        return;
    set_format(format, bytes, size);
}

LRESULT CALLBACK clipboard_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != run_writes_message)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    auto& f = facility();
    // One message drains the whole queue. If three writes are queued before the first message is
    // handled, that message runs all three and the other two find nothing to do.
    while (true) {
        std::function<void(HWND)> write;
        {
            std::lock_guard lock(f.mutex);
            if (f.writes.empty())
                break;
            write = std::move(f.writes.front());
            f.writes.pop_front();
        }
        // Runs outside the lock, so that callers can queue more while this write waits for the
        // clipboard.
        write(hwnd);
    }
    return 0;
}

void clipboard_thread(std::shared_ptr<std::promise<bool>> ready) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = clipboard_window_proc;
    window_class.hInstance = instance;
    window_class.lpszClassName = L"OrviClipboard";
    RegisterClassW(&window_class);
    HWND hwnd = CreateWindowExW(0, L"OrviClipboard", L"OrviClipboard", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                instance, nullptr);
    // Stored before the promise is fulfilled, so whoever waits for a true result finds the window
    // in place.
    facility().window = hwnd;
    ready->set_value(hwnd != nullptr);
    if (!hwnd)
        return;
    MSG msg;
    // GetMessageW() gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // A window can be destroyed only by the thread that created it, so the stop function leaves
    // this to the loop's end.
    DestroyWindow(hwnd);
}

// Hands a write to the clipboard's thread.
bool queue_write(std::function<void(HWND)> write) {
    auto& f = facility();
    HWND hwnd = f.window.load();
    if (!f.up || !hwnd)
        return false;
    {
        // The write must be in the queue before the message is posted, or the window could wake
        // and find nothing.
        std::lock_guard lock(f.mutex);
        f.writes.push_back(std::move(write));
    }
    return PostMessageW(hwnd, run_writes_message, 0, 0) != 0;
}

} // namespace

void clipboard_prepare_process() {}

bool clipboard_start() {
    auto& f = facility();
    return detail::start_service_thread(f.once, f.up, start_timeout, clipboard_thread);
}

void clipboard_stop_for_testing() {
    auto& f = facility();
    // The exchange lets just one caller go on, so a repeated stop does nothing. The thread is told
    // to quit but not waited for.
    if (!f.up.exchange(false))
        return;
    if (HWND hwnd = f.window.exchange(nullptr))
        PostMessageW(hwnd, WM_QUIT, 0, 0);
}

std::uint64_t clipboard_sequence_number() {
    return GetClipboardSequenceNumber();
}

// The sequence number is looked at every `poll`: a listener window would need a message loop of
// its own on the watcher's thread, while the number is a cheap call from any thread.
std::uint64_t clipboard_wait_for_change(std::uint64_t seen, std::chrono::milliseconds poll,
                                        std::chrono::milliseconds longest) {
    auto until = std::chrono::steady_clock::now() + longest;
    while (true) {
        // The number is compared before the time is checked, so a change during the last sleep is
        // still reported. On a time-out the result equals `seen`.
        std::uint64_t now = clipboard_sequence_number();
        if (now != seen)
            return now;
        auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return now;
        // The last sleep is cut to the time left: with a poll of 250 ms and 100 ms to go, it lasts
        // 100 ms.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(poll, left));
    }
}

bool clipboard_has_exclusion_mark() {
    // The mark counts by its presence; its data is not read.
    UINT format = registered(L"ExcludeClipboardContentFromMonitorProcessing");
    return format != 0 && IsClipboardFormatAvailable(format);
}

std::optional<std::vector<std::string>> clipboard_read_files() {
    if (!IsClipboardFormatAvailable(CF_HDROP))
        return std::nullopt;
    OpenClipboardScope open(nullptr);
    if (!open)
        return std::nullopt;
    auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
    if (!drop)
        return std::nullopt;
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::string> paths;
    for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        UINT n = DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(n);
        // Any program can put a list here: only a drive or share path of plain names is taken,
        // never a device ("\\.\COM1", "C:\x\nul.txt"), a stream ("a.txt:x") or a relative path,
        // which copying it back would open.
        std::string text = win32::to_utf8(path);
        if (is_plain_absolute_path(text, native_name_rules()))
            paths.push_back(std::move(text));
    }
    return paths;
}

std::optional<std::string> clipboard_read_text() {
    auto bytes = read_format(CF_UNICODETEXT);
    if (!bytes)
        return std::nullopt;
    // Whole characters only: 7 bytes give 3 characters, and the odd byte is dropped.
    std::wstring text(bytes->size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), bytes->data(), text.size() * sizeof(wchar_t));
    // The text ends at its first zero character.
    if (auto end = text.find(L'\0'); end != std::wstring::npos)
        text.resize(end);
    return win32::to_utf8(text);
}

std::optional<ClipboardImage> clipboard_read_image(std::uint64_t max_pixels) {
    // A PNG on offer decides the result, even when it cannot be decoded or is too large; the
    // bitmap is tried only when no PNG could be read.
    if (auto png = read_format(registered(L"PNG")))
        return win32::rgba_from_png(*png, max_pixels);
    // Windows derives this format from the older bitmap formats, so those images arrive here too.
    if (auto dib = read_format(CF_DIBV5))
        return win32::rgba_from_dib(*dib, max_pixels);
    return std::nullopt;
}

bool clipboard_write_text(const std::string& text) {
    // The converted text moves into the queued function, so `text` need not outlive the call. The
    // extra character is the final zero that the format requires.
    return queue_write([wide = win32::to_wide(text)](HWND owner) {
        replace_content(owner, CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    });
}

bool clipboard_write_image(std::uint32_t width, std::uint32_t height,
                           std::shared_ptr<const std::vector<std::uint8_t>> rgba) {
    if (!rgba || width == 0 || height == 0 || width > (1u << 28) / 4 || height > (1u << 30) / width ||
        rgba->size() < std::uint64_t(width) * height * 4)
        return false;
    // Both the bitmap every program reads and PNG, which keeps the alpha for programs that
    // read it (browsers, image editors, office programs).
    return queue_write([width, height, rgba](HWND owner) {
        std::vector<std::uint8_t> dib = win32::dib_from_rgba(width, height, *rgba);
        std::vector<std::uint8_t> png = win32::png_from_rgba(width, height, *rgba);
        OpenClipboardScope open(owner);
        if (!open || !EmptyClipboard())
            return;
        set_format(CF_DIBV5, dib.data(), dib.size());
        if (!png.empty())
            set_format(registered(L"PNG"), png.data(), png.size());
    });
}

bool clipboard_write_files(const std::vector<std::string>& paths) {
    if (paths.empty())
        return false;
    // DROPFILES, then the wide paths, each ending in a zero, and one more zero after the last.
    std::wstring list;
    for (const std::string& path : paths) {
        // An empty path would put two zeros in a row, which marks the end of the list and would
        // hide the paths after it.
        if (path.empty())
            return false;
        list += win32::to_wide(path);
        list.push_back(L'\0');
    }
    list.push_back(L'\0');
    return queue_write([list = std::move(list)](HWND owner) {
        DROPFILES header{};
        // The offset from the start of the block to the names. "C:\a" and "C:\b" take 5 + 5 + 1 =
        // 11 characters, so 22 bytes follow the 20-byte header.
        header.pFiles = sizeof header;
        header.fWide = TRUE;
        std::vector<std::uint8_t> bytes(sizeof header + list.size() * sizeof(wchar_t));
        std::memcpy(bytes.data(), &header, sizeof header);
        std::memcpy(bytes.data() + sizeof header, list.data(), list.size() * sizeof(wchar_t));
        replace_content(owner, CF_HDROP, bytes.data(), bytes.size());
    });
}

} // namespace orvi::sys
