// The program's reach into the Windows Runtime: the runtime looked up at run time, activation of
// a class (the speech synthesizer, which Wine implements too) and of an absent one, and the wait
// for asynchronous operations refusing what is none.

#include "sys/win32/com.h"
#include "sys/win32/winrt_runtime.h"
#include "windows/sys/fresh_thread.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <activation.h>

#include <chrono>

namespace orvi {
namespace {

using namespace sys::win32;
using namespace std::chrono_literals;

constexpr IID iid_inspectable = {
    0xaf86e2e0, 0xb12d, 0x4c6a, {0x9c, 0x5a, 0xd7, 0xaa, 0x65, 0x10, 0x1e, 0x90}};
constexpr IID iid_activation_factory = {
    0x00000035, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// Windows.Media.SpeechSynthesis.ISpeechSynthesizer, as mingw-w64's windows.media.speechsynthesis.h
// gives it.
constexpr IID iid_speech_synthesizer = {
    0xce9f7c76, 0x97f4, 0x4ced, {0xad, 0x68, 0xd5, 0x1c, 0x45, 0x8e, 0x45, 0xc6}};

// An operation that reports Started for a number of looks, then how it ended; or never ends.
class ScriptedOperation : public IAsyncInfo {
public:
    ScriptedOperation(int looks_until_end, AsyncStatus end, HRESULT error = S_OK)
        : m_looks_until_end(looks_until_end), m_end(end), m_error(error) {}

    // Answers for three interfaces with one pointer, since IAsyncInfo derives in a single line
    // from IInspectable and IUnknown. Any other request nulls the out pointer, as COM requires on
    // failure.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid != IID_IUnknown && iid != iid_inspectable && iid != iid_async_info) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<IAsyncInfo*>(this);
        // The pointer handed out carries a reference the caller must release. Without this the
        // matching Release would wrap the unsigned count below zero and the final check for 0
        // would fail.
        AddRef();
        return S_OK;
    }
    // It lives on the test's stack; the count only shows that every reference was given back.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_references; }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) override {
        *id = 1;
        return S_OK;
    }
    // A cancel wins over the script, so Canceled is reported from then on. Otherwise the look
    // counter decides: with looks_until_end 2, looks 0 and 1 give Started and the third gives
    // m_end, as does every later one. With 0 the first look already gives m_end, and a negative
    // value gives Started until Cancel is called.
    HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* status) override {
        *status = m_cancelled                                              ? AsyncStatus::Canceled
                  : m_looks_until_end < 0 || m_looks++ < m_looks_until_end ? AsyncStatus::Started
                                                                           : m_end;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* code) override {
        *code = m_error;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Cancel() override {
        m_cancelled = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

    bool cancelled() const { return m_cancelled; }
    ULONG references() const { return m_references; }

private:
    int m_looks_until_end; // negative: never ends
    AsyncStatus m_end;
    HRESULT m_error;
    int m_looks = 0;
    // Set only by Cancel, so an operation scripted to end as Canceled still leaves it false. That
    // tells a cancel made by the wait from one made elsewhere.
    bool m_cancelled = false;
    ULONG m_references = 0;
};

TEST(Win32WindowsRuntime, WaitGivesHowTheOperationEnded) {
    struct Case {
        const char* what;
        int looks_until_end;
        AsyncStatus end;
        HRESULT error;
        HRESULT expected;
        bool cancelled;
    };
    // An Error status whose code is S_OK must still come out as a failure, hence E_FAIL. In the
    // last row the Completed end is never reached, because the look count is negative.
    const Case cases[] = {
        {"completes at once", 0, AsyncStatus::Completed, S_OK, S_OK, false},
        {"completes after a while", 5, AsyncStatus::Completed, S_OK, S_OK, false},
        {"fails with its code", 2, AsyncStatus::Error, E_ACCESSDENIED, E_ACCESSDENIED, false},
        {"fails without a failure code", 0, AsyncStatus::Error, S_OK, E_FAIL, false},
        {"was cancelled elsewhere", 1, AsyncStatus::Canceled, S_OK, E_ABORT, false},
        {"never ends: cancelled at the limit", -1, AsyncStatus::Completed, S_OK,
         HRESULT_FROM_WIN32(ERROR_TIMEOUT), true},
    };
    for (const auto& c : cases) {
        ScriptedOperation operation(c.looks_until_end, c.end, c.error);
        // Only the endless operation gets a short limit, which it must run into. The others get 60
        // seconds, so a slow machine does not turn an expected ending into a timeout.
        EXPECT_EQ(wait_for_async(&operation, c.looks_until_end < 0 ? 50ms : 60s), c.expected) << c.what;
        EXPECT_EQ(operation.cancelled(), c.cancelled) << c.what;
        // The count starts at 0, so it returns there only if references taken and released
        // balance; one Release too many wraps to a huge value and fails too.
        EXPECT_EQ(operation.references(), 0u) << c.what;
    }
}

TEST(Win32WindowsRuntime, ActivatesAClassAndWaitsOnlyOnOperations) {
    testing::on_fresh_thread([] {
        // Declared first so that it is destroyed last: the factory and the synthesizer are
        // released while the apartment still exists.
        ComApartment apartment;
        ASSERT_TRUE(apartment.usable());
        auto runtime = WindowsRuntime::load();
        ASSERT_TRUE(runtime.has_value()) << runtime.error();
        ComPtr<IActivationFactory> factory;
        ASSERT_EQ(runtime->activation_factory(L"Windows.Media.SpeechSynthesis.SpeechSynthesizer",
                                              iid_activation_factory, factory.out_void()),
                  S_OK);
        ComPtr<IInspectable> synthesizer;
        ASSERT_EQ(factory->ActivateInstance(synthesizer.out()), S_OK);
        // ActivateInstance returns only a general IInspectable, so asking for the class's own
        // interface shows that the right kind of object was made.
        EXPECT_TRUE(synthesizer.query<IInspectable>(iid_speech_synthesizer));
        // The synthesizer is no asynchronous operation: it is refused, not waited on.
        EXPECT_EQ(wait_for_async(synthesizer.get(), 10ms), E_NOINTERFACE);
        // A null operation has its own code, distinct from that of an object lacking the
        // interface.
        EXPECT_EQ(wait_for_async(nullptr, 10ms), E_POINTER);
    });
}

TEST(Win32WindowsRuntime, AbsentClassIsAnErrorCode) {
    testing::on_fresh_thread([] {
        ComApartment apartment;
        auto runtime = WindowsRuntime::load();
        ASSERT_TRUE(runtime.has_value()) << runtime.error();
        ComPtr<IActivationFactory> factory;
        HRESULT found =
            runtime->activation_factory(L"Orvi.NoSuchClass", iid_activation_factory, factory.out_void());
        // Any failure code will do; the test does not pin which one the system picks for an
        // unknown class.
        EXPECT_TRUE(FAILED(found));
        EXPECT_FALSE(factory);
        EXPECT_TRUE(runtime_failure_text("no such class", found).starts_with("no such class: "));
    });
}

} // namespace
} // namespace orvi
