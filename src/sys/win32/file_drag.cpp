// File drags over a window through OLE drag and drop. GLFW takes drops through WM_DROPFILES,
// which says nothing before the drop; an OLE drop target hears of the drag from its start. The
// drop itself is handed to the window as the WM_DROPFILES message the shell would have sent, so
// GLFW's drop callback sees it as always.

#include "sys/window.h"

#include <windows.h>

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>

namespace orvi::sys {

namespace {

// The window property through which window_files_dragged_over finds the window's drop target.
constexpr const wchar_t* target_property = L"OrviFileDragTarget";

FORMATETC hdrop_format() {
    return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

bool offers_files(IDataObject* data) {
    FORMATETC format = hdrop_format();
    return data && data->QueryGetData(&format) == S_OK;
}

// A copy of the data's file list, placed at `client` (window client coordinates), that the
// receiver of WM_DROPFILES frees with DragFinish; none when the data holds no file list.
HGLOBAL copy_file_list(IDataObject* data, POINT client) {
    FORMATETC format = hdrop_format();
    STGMEDIUM medium{};
    if (!data || data->GetData(&format, &medium) != S_OK)
        return nullptr;
    HGLOBAL copy = nullptr;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        SIZE_T size = GlobalSize(medium.hGlobal);
        const void* from = size >= sizeof(DROPFILES) ? GlobalLock(medium.hGlobal) : nullptr;
        if (from && (copy = GlobalAlloc(GMEM_MOVEABLE, size))) {
            auto* to = static_cast<DROPFILES*>(GlobalLock(copy));
            std::memcpy(to, from, size);
            to->pt = client;
            to->fNC = FALSE;
            GlobalUnlock(copy);
        }
        if (from)
            GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    return copy;
}

} // namespace

// The window's drop target: OLE holds a reference while it is registered, the watch holds one.
struct FileDragWatch::Target final : IDropTarget {
    explicit Target(HWND window) : hwnd(window) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
            *out = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL at, DWORD* effect) override {
        if (!effect)
            return E_INVALIDARG;
        accepted = offers_files(data) && (*effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        *effect = accepted;
        set_drag(accepted != DROPEFFECT_NONE, at);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL at, DWORD* effect) override {
        if (!effect)
            return E_INVALIDARG;
        *effect = accepted;
        set_drag(accepted != DROPEFFECT_NONE, at);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        set_drag(false, {});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL at, DWORD* effect) override {
        if (!effect)
            return E_INVALIDARG;
        set_drag(false, {});
        POINT client{at.x, at.y};
        ScreenToClient(hwnd, &client);
        HGLOBAL files = accepted != DROPEFFECT_NONE ? copy_file_list(data, client) : nullptr;
        *effect = files ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        if (files)
            SendMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(files), 0);
        return S_OK;
    }

    // Keeps the drag's state and wakes the window's thread, whose loop reads it after each wait.
    void set_drag(bool now, POINTL at) {
        bool changed = now != dragging || (now && (at.x != point.x || at.y != point.y));
        dragging = now;
        point = at;
        if (changed)
            PostMessageW(hwnd, WM_NULL, 0, 0);
    }

    // Whether the last point of the drag lies within the window's visible region (its whole
    // rectangle where it has none). OLE's own drag loop asks the window under the pointer, region
    // and all; Wine's bridge for drags from X clients goes by the window's rectangle alone.
    bool over_region() const {
        if (!dragging)
            return false;
        RECT frame{};
        if (!GetWindowRect(hwnd, &frame))
            return false;
        int x = point.x - frame.left, y = point.y - frame.top;
        if (x < 0 || y < 0 || x >= frame.right - frame.left || y >= frame.bottom - frame.top)
            return false;
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        if (!region)
            return true;
        int kind = GetWindowRgn(hwnd, region);
        bool inside = kind == ERROR || PtInRegion(region, x, y);
        DeleteObject(region);
        return inside;
    }

    HWND hwnd;
    std::atomic<ULONG> references = 1;
    DWORD accepted = DROPEFFECT_NONE;
    bool dragging = false;
    POINTL point{};
};

FileDragWatch::FileDragWatch(NativeWindow window) {
    HWND hwnd = reinterpret_cast<HWND>(window.window);
    if (!hwnd)
        return;
    // OLE drag and drop needs a single-threaded apartment on the window's thread.
    if (FAILED(OleInitialize(nullptr)))
        return;
    auto* target = new Target(hwnd);
    bool registered = RegisterDragDrop(hwnd, target) == S_OK;
    if (registered && SetPropW(hwnd, target_property, target)) {
        m_target = target;
        return;
    }
    if (registered)
        RevokeDragDrop(hwnd);
    target->Release();
    OleUninitialize();
}

FileDragWatch::~FileDragWatch() {
    if (!m_target)
        return;
    HWND hwnd = m_target->hwnd;
    RemovePropW(hwnd, target_property);
    RevokeDragDrop(hwnd);
    m_target->Release();
    OleUninitialize();
}

bool window_files_dragged_over(NativeWindow w) {
    HWND hwnd = reinterpret_cast<HWND>(w.window);
    if (!hwnd)
        return false;
    auto* target = static_cast<FileDragWatch::Target*>(GetPropW(hwnd, target_property));
    return target && target->over_region();
}

} // namespace orvi::sys
