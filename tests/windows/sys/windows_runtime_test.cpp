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

constexpr IID iid_activation_factory = {
    0x00000035, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// Windows.Media.SpeechSynthesis.ISpeechSynthesizer, as mingw-w64's windows.media.speechsynthesis.h
// gives it.
constexpr IID iid_speech_synthesizer = {
    0xce9f7c76, 0x97f4, 0x4ced, {0xad, 0x68, 0xd5, 0x1c, 0x45, 0x8e, 0x45, 0xc6}};

TEST(Win32WindowsRuntime, ActivatesAClassAndWaitsOnlyOnOperations) {
    testing::on_fresh_thread([] {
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
        EXPECT_TRUE(synthesizer.query<IInspectable>(iid_speech_synthesizer));
        // The synthesizer is no asynchronous operation: it is refused, not waited on.
        EXPECT_EQ(wait_for_async(synthesizer.get(), 10ms), E_NOINTERFACE);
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
        EXPECT_TRUE(FAILED(found));
        EXPECT_FALSE(factory);
        EXPECT_TRUE(runtime_failure_text("no such class", found).starts_with("no such class: "));
    });
}

} // namespace
} // namespace orvi
