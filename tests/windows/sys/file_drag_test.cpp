// File drags over a watched window, driven by OLE's own drag loop in this process (DoDragDrop, as
// Explorer drags): the watch's registration, the drag state while the pointer is over the
// window's region, and the drop reaching GLFW's drop callback as a WM_DROPFILES drop does.

#include "sys/window.h"

#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3native.h>

#include <windows.h>

#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvi {
namespace {

// A DROPFILES block of wide paths, as Explorer offers it.
std::vector<std::uint8_t> file_list(const std::vector<std::wstring>& paths) {
    std::vector<std::uint8_t> block(sizeof(DROPFILES));
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::memcpy(block.data(), &header, sizeof header);
    auto append = [&](const wchar_t* text, std::size_t chars) {
        auto bytes = reinterpret_cast<const std::uint8_t*>(text);
        block.insert(block.end(), bytes, bytes + chars * sizeof(wchar_t));
    };
    for (const auto& path : paths)
        append(path.c_str(), path.size() + 1);
    append(L"", 1);
    return block;
}

// A COM object of the test, which outlives whatever holds a reference to it.
template <typename Interface> struct OnStack : Interface {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        bool known = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Interface));
        *out = known ? static_cast<Interface*>(this) : nullptr;
        return known ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// What the drag carries: a file list, or text only.
class Data final : public OnStack<IDataObject> {
public:
    explicit Data(std::vector<std::uint8_t> files) : m_files(std::move(files)) {}

    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        bool files = format->cfFormat == CF_HDROP && !m_files.empty();
        bool text = format->cfFormat == CF_UNICODETEXT && m_files.empty();
        return (files || text) && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        static const wchar_t text[] = L"chữ";
        std::size_t size = m_files.empty() ? sizeof text : m_files.size();
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(memory), m_files.empty() ? static_cast<const void*>(text) : m_files.data(),
                    size);
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;
        ++m_reads;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    int reads() const { return m_reads; }

private:
    std::vector<std::uint8_t> m_files;
    int m_reads = 0;
};

// The user's hand: OLE asks it every few milliseconds whether to go on; it answers by the script.
class Hand final : public OnStack<IDropSource> {
public:
    // Called with the number of the call; returns S_OK to go on, DRAGDROP_S_DROP or _CANCEL to end.
    explicit Hand(std::function<HRESULT(int)> script) : m_script(std::move(script)) {}

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override { return m_script(m_calls++); }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    std::function<HRESULT(int)> m_script;
    int m_calls = 0;
};

// A GLFW window as the island's, 400 × 300 at (100, 100), cut to its top-left 200 × 100, and what
// its drop callback received.
struct WatchedWindow : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_TRUE(glfwInit()); }

    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = glfwCreateWindow(400, 300, "Orvi Island", nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        glfwSetWindowUserPointer(window, &dropped);
        glfwSetDropCallback(window, [](GLFWwindow* w, int count, const char** paths) {
            auto* into = static_cast<std::vector<std::string>*>(glfwGetWindowUserPointer(w));
            into->insert(into->end(), paths, paths + count);
        });
        hwnd = glfwGetWin32Window(window);
        sys::window_place(native(), 100, 100, 400, 300);
        sys::window_set_region(native(), 0, 0, 200, 100);
    }
    void TearDown() override {
        watch.reset();
        if (window)
            glfwDestroyWindow(window);
        OleUninitialize();
    }
    sys::NativeWindow native() const { return {0, reinterpret_cast<std::uintptr_t>(hwnd)}; }

    // Whether another drop target could be registered on the window now.
    bool free_for_another_target() {
        // A target that takes nothing will do for a registration that is revoked at once.
        static struct : OnStack<IDropTarget> {
            HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
            HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
            HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
            HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
        } other;
        if (RegisterDragDrop(hwnd, &other) != S_OK)
            return false;
        RevokeDragDrop(hwnd);
        return true;
    }

    GLFWwindow* window = nullptr;
    HWND hwnd = nullptr;
    std::vector<std::string> dropped;
    std::unique_ptr<sys::FileDragWatch> watch;
};

TEST_F(WatchedWindow, TheWatchHoldsTheWindowsDropTargetForItsLifetime) {
    EXPECT_TRUE(free_for_another_target());
    watch = std::make_unique<sys::FileDragWatch>(native());
    EXPECT_FALSE(free_for_another_target()) << "the watch registered a drop target";
    EXPECT_FALSE(sys::window_files_dragged_over(native())) << "no drag yet";
    watch.reset();
    EXPECT_TRUE(free_for_another_target()) << "the watch revoked its drop target";
    EXPECT_FALSE(sys::window_files_dragged_over(native()));
}

// One drag by OLE's own loop: over the window's region, beside it (inside the window's rectangle,
// outside the region), back over it, then the script's end. Returns what the watch reported at each
// stage and the drag's outcome.
struct DragRun {
    std::vector<bool> over; // at each stage, once the pointer had been there for a while
    HRESULT result = E_FAIL;
    DWORD effect = DROPEFFECT_NONE;
};

DragRun drag_over_and_end(sys::NativeWindow window, IDataObject* data, HRESULT end) {
    // Screen points: over the region, beside it, over it again.
    const POINT stages[] = {{150, 150}, {450, 350}, {120, 110}};
    constexpr int calls_per_stage = 20; // OLE's loop asks every 50 ms at most
    DragRun run;
    Hand hand([&](int call) -> HRESULT {
        int stage = call / calls_per_stage;
        if (call % calls_per_stage == calls_per_stage - 1)
            run.over.push_back(sys::window_files_dragged_over(window));
        if (stage >= 3)
            return end;
        SetCursorPos(stages[stage].x, stages[stage].y);
        return S_OK;
    });
    SetCursorPos(stages[0].x, stages[0].y);
    run.result = DoDragDrop(data, &hand, DROPEFFECT_COPY | DROPEFFECT_MOVE, &run.effect);
    return run;
}

TEST_F(WatchedWindow, FilesDraggedOverTheRegionCountAndTheirDropReachesGlfwsCallback) {
    watch = std::make_unique<sys::FileDragWatch>(native());
    Data files(file_list({L"C:\\Tài liệu\\Báo cáo quý 3.txt", L"D:\\Ảnh\\chụp màn hình.png"}));
    DragRun run = drag_over_and_end(native(), &files, DRAGDROP_S_DROP);
    EXPECT_EQ(run.over, (std::vector<bool>{true, false, true}))
        << "over the region, beside it within the window, over it again";
    EXPECT_EQ(run.result, DRAGDROP_S_DROP);
    EXPECT_EQ(run.effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(dropped,
              (std::vector<std::string>{"C:\\Tài liệu\\Báo cáo quý 3.txt", "D:\\Ảnh\\chụp màn hình.png"}));
    EXPECT_FALSE(sys::window_files_dragged_over(native())) << "the drop ends the drag";
}

TEST_F(WatchedWindow, ACancelledDragLeavesNothing) {
    watch = std::make_unique<sys::FileDragWatch>(native());
    Data files(file_list({L"C:\\Tài liệu.txt"}));
    DragRun run = drag_over_and_end(native(), &files, DRAGDROP_S_CANCEL);
    EXPECT_EQ(run.over, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(run.result, DRAGDROP_S_CANCEL);
    EXPECT_TRUE(dropped.empty());
    EXPECT_FALSE(sys::window_files_dragged_over(native())) << "leaving ends the drag";
}

TEST_F(WatchedWindow, DataWithoutFilesIsRefused) {
    watch = std::make_unique<sys::FileDragWatch>(native());
    Data text({});
    DragRun run = drag_over_and_end(native(), &text, DRAGDROP_S_DROP);
    EXPECT_EQ(run.over, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(run.effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(text.reads(), 0) << "the text was never taken";
}

} // namespace
} // namespace orvi
