#pragma once
// Owned COM references and the multithreaded apartment of the calling thread.

#include <windows.h>

#include <objbase.h>

#include <utility>

namespace orvi::sys::win32 {

// Owns one reference to a COM interface and releases it when it goes.
template <typename T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { reset(); }

    // For a call that hands out a reference: any held one is released first.
    T** out() {
        reset();
        return &m_p;
    }
    void** out_void() { return reinterpret_cast<void**>(out()); }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void reset() {
        if (m_p)
            std::exchange(m_p, nullptr)->Release();
    }

    // Another interface of the same object; empty when the object does not have it.
    template <typename U> ComPtr<U> query(const IID& iid) const {
        ComPtr<U> other;
        if (m_p && FAILED(m_p->QueryInterface(iid, other.out_void())))
            other.reset();
        return other;
    }

private:
    T* m_p = nullptr;
};

// The calling thread in the multithreaded apartment for as long as the object lives. It is left
// on the thread that joined it only: COM counts each thread's joins apart.
class ComApartment {
public:
    ComApartment()
        : m_result(CoInitializeEx(nullptr, COINIT_MULTITHREADED)), m_thread(GetCurrentThreadId()) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (SUCCEEDED(m_result) && GetCurrentThreadId() == m_thread)
            CoUninitialize();
    }

    // COM is usable on this thread: joined now, or already in an apartment of another kind.
    bool usable() const { return SUCCEEDED(m_result) || m_result == RPC_E_CHANGED_MODE; }
    HRESULT result() const { return m_result; }

private:
    HRESULT m_result;
    DWORD m_thread;
};

} // namespace orvi::sys::win32
