#pragma once
// The Windows Runtime as this program reaches it: its activation and string calls, looked up in
// combase.dll when first needed, so that the program starts and runs on a Windows without the
// runtime (whatever needs it is then absent), and a blocking wait for its asynchronous operations.
//
// The declarations follow the ABI of the Windows metadata (Windows.Foundation).

#include "sys/win32/com.h"

#include <windows.h>

#include <asyncinfo.h>
#include <inspectable.h>
#include <winstring.h>

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace orvi::sys::win32 {

// IAsyncInfo, which every asynchronous operation of the runtime also is.
inline constexpr IID iid_async_info = {
    0x00000036, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Windows.Foundation.IAsyncOperation<TResult>: IInspectable's six slots, then these three. For a
// runtime class TResult is its default interface pointer; each instance has an IID of its own,
// derived from the type's signature (given where the instance is used).
template <typename TResult> struct IAsyncOperation : IInspectable {
    // The completion handler is an IAsyncOperationCompletedHandler<TResult>; this program polls
    // the operation's status instead and never sets one.
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IUnknown** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults(TResult* results) = 0;
};

class WindowsRuntime;

// An owned runtime string (HSTRING), freed when it goes. A null string is the empty text.
class RuntimeString {
public:
    explicit RuntimeString(const WindowsRuntime& runtime) : m_runtime(&runtime) {}
    RuntimeString(const RuntimeString&) = delete;
    RuntimeString& operator=(const RuntimeString&) = delete;
    ~RuntimeString() { reset(); }

    // For a call that hands out a string: any held one is freed first.
    HSTRING* out() {
        reset();
        return &m_string;
    }
    std::string utf8() const;
    void reset();

private:
    const WindowsRuntime* m_runtime;
    HSTRING m_string = nullptr;
};

class WindowsRuntime {
public:
    // The runtime of this Windows; an error text where combase.dll does not offer it.
    static std::expected<WindowsRuntime, std::string> load();

    WindowsRuntime(WindowsRuntime&&) noexcept;
    WindowsRuntime& operator=(WindowsRuntime&&) noexcept;
    ~WindowsRuntime();

    // The activation factory of a runtime class, as the interface `iid`.
    HRESULT activation_factory(std::wstring_view class_name, const IID& iid, void** factory) const;

private:
    friend class RuntimeString;
    struct Functions;
    explicit WindowsRuntime(std::unique_ptr<Functions> functions);
    std::unique_ptr<Functions> m_functions;
};

// Waits until an asynchronous operation has ended: S_OK once it completed, its error code when it
// failed, E_ABORT when it was cancelled. One that is still running after `limit` is cancelled
// and counts as timed out, so that a runtime service that never answers does not hold the
// waiting thread for good.
HRESULT wait_for_async(IInspectable* operation, std::chrono::milliseconds limit);

// An operation's result once it has completed within `limit`.
template <typename T>
HRESULT async_result(IAsyncOperation<T*>* operation, std::chrono::milliseconds limit, ComPtr<T>& result) {
    result.reset();
    if (!operation)
        return E_POINTER;
    if (HRESULT waited = wait_for_async(operation, limit); FAILED(waited))
        return waited;
    if (HRESULT got = operation->GetResults(result.out()); FAILED(got))
        return got;
    return result ? S_OK : E_POINTER;
}

// A failure of the runtime in words: the context, then the system's message for the code.
std::string runtime_failure_text(std::string_view context, HRESULT code);

} // namespace orvi::sys::win32
