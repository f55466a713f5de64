/*
 * Loads combase.dll at run time and keeps the four calls needed for activation and strings, then
 * builds class activation, string reading and a polling wait on them. A WindowsRuntime owns the
 * module and the pointers into it. Each RuntimeString refers back to its WindowsRuntime, which
 * must therefore outlive it and stay where it is. Failures travel as HRESULTs, except in load(),
 * which answers with text.
 */
#include "sys/win32/winrt_runtime.h"

#include "sys/win32/wide.h"

#include <algorithm>
#include <thread>

namespace orvi::sys::win32 {

namespace {

using RoGetActivationFactoryFn = HRESULT(WINAPI*)(HSTRING, REFIID, void**);
using WindowsCreateStringReferenceFn = HRESULT(WINAPI*)(PCWSTR, UINT32, HSTRING_HEADER*, HSTRING*);
using WindowsGetStringRawBufferFn = PCWSTR(WINAPI*)(HSTRING, UINT32*);
using WindowsDeleteStringFn = HRESULT(WINAPI*)(HSTRING);

// Gives null when the module lacks the name; load() checks for that after all the lookups.
template <typename Fn> Fn find_function(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace

// The pointers are valid only while the module stays loaded, so they live and end together. Being
// held by unique_ptr, the module is released once even when its WindowsRuntime is moved.
struct WindowsRuntime::Functions {
    HMODULE module = nullptr;
    RoGetActivationFactoryFn get_activation_factory = nullptr;
    WindowsCreateStringReferenceFn create_string_reference = nullptr;
    WindowsGetStringRawBufferFn string_buffer = nullptr;
    WindowsDeleteStringFn delete_string = nullptr;

    ~Functions() {
        if (module)
            FreeLibrary(module);
    }
};

std::expected<WindowsRuntime, std::string> WindowsRuntime::load() {
    // Created before the library is loaded, so that the early returns below release the module
    // through the destructor.
    auto functions = std::make_unique<Functions>();
    // From the system folder only: a combase.dll beside the program or in the working folder is
    // never the runtime.
    functions->module = LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!functions->module)
        return std::unexpected("no Windows Runtime: " + error_text(GetLastError()));
    functions->get_activation_factory =
        find_function<RoGetActivationFactoryFn>(functions->module, "RoGetActivationFactory");
    functions->create_string_reference =
        find_function<WindowsCreateStringReferenceFn>(functions->module, "WindowsCreateStringReference");
    functions->string_buffer =
        find_function<WindowsGetStringRawBufferFn>(functions->module, "WindowsGetStringRawBuffer");
    functions->delete_string = find_function<WindowsDeleteStringFn>(functions->module, "WindowsDeleteString");
    if (!functions->get_activation_factory || !functions->create_string_reference ||
        !functions->string_buffer || !functions->delete_string)
        return std::unexpected(std::string("no Windows Runtime: combase.dll lacks its calls"));
    return WindowsRuntime(std::move(functions));
}

WindowsRuntime::WindowsRuntime(std::unique_ptr<Functions> functions) : m_functions(std::move(functions)) {}
// The moves and the destructor are defaulted here because Functions is an incomplete type in the
// header.
WindowsRuntime::WindowsRuntime(WindowsRuntime&&) noexcept = default;
WindowsRuntime& WindowsRuntime::operator=(WindowsRuntime&&) noexcept = default;
WindowsRuntime::~WindowsRuntime() = default;

HRESULT WindowsRuntime::activation_factory(std::wstring_view class_name, const IID& iid,
                                           void** factory) const {
    *factory = nullptr;
    // A reference string lives in the header on this stack; it needs no freeing.
    HSTRING_HEADER header{};
    HSTRING name = nullptr;
    // A view need not end in a zero, which the reference string requires. The string refers to
    // this copy rather than owning the text, so the copy must last until the factory call returns.
    std::wstring terminated(class_name);
    HRESULT made = m_functions->create_string_reference(
        terminated.c_str(), static_cast<UINT32>(terminated.size()), &header, &name);
    if (FAILED(made))
        return made;
    return m_functions->get_activation_factory(name, iid, factory);
}

std::string RuntimeString::utf8() const {
    if (!m_string)
        return {};
    UINT32 length = 0;
    PCWSTR text = m_runtime->m_functions->string_buffer(m_string, &length);
    return text ? to_utf8(std::wstring_view(text, length)) : std::string();
}

void RuntimeString::reset() {
    // The member is nulled as it is handed over, so a second reset, or the destructor after one,
    // frees nothing twice.
    if (m_string)
        m_runtime->m_functions->delete_string(std::exchange(m_string, nullptr));
}

// Polls the status, sleeping 1, 2, 4, 8, 16 and then 20 ms between looks. The status is read
// before the deadline is checked, so an operation already finished counts even with a limit of
// zero. A wait can overrun the limit by about one pause.
HRESULT wait_for_async(IInspectable* operation, std::chrono::milliseconds limit) {
    if (!operation)
        return E_POINTER;
    ComPtr<IAsyncInfo> info;
    if (HRESULT found = operation->QueryInterface(iid_async_info, info.out_void()); FAILED(found))
        return found;
    // Most operations end within a few milliseconds; the pause between looks grows from there.
    auto pause = std::chrono::milliseconds(1);
    auto deadline = std::chrono::steady_clock::now() + limit;
    AsyncStatus status = AsyncStatus::Started;
    while (true) {
        if (HRESULT read = info->get_Status(&status); FAILED(read))
            return read;
        if (status != AsyncStatus::Started)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            // Cancel only asks for the end; the timeout is returned without waiting for it.
            info->Cancel();
            return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    if (status == AsyncStatus::Completed)
        return S_OK;
    if (status == AsyncStatus::Canceled)
        return E_ABORT;
    HRESULT code = E_FAIL;
    // The operation has failed by now, so an unreadable or successful code is replaced: callers
    // must not take it for S_OK.
    if (FAILED(info->get_ErrorCode(&code)) || SUCCEEDED(code))
        code = E_FAIL;
    return code;
}

// The cast keeps the bits: 0x80070005 with context "media" reads "media: Access is denied" on an
// English system.
std::string runtime_failure_text(std::string_view context, HRESULT code) {
    return std::string(context) + ": " + error_text(static_cast<DWORD>(code));
}

} // namespace orvi::sys::win32
