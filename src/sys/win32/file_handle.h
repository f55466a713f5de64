/*
 * Ownership of a handle can move between objects but not be copied, and null is the single empty
 * state.
 */
#pragma once
// An owned Win32 handle, closed once.

#include <windows.h>

#include <utility>

namespace orvi::sys::win32 {

class Handle {
public:
    Handle() = default;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE; folding it into null lets the bool test
    // and reset check one value.
    explicit Handle(HANDLE handle) : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(Handle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        // Without this test a self-move would close the handle and leave the object empty.
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    HANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    // Gives up ownership: the caller closes the handle.
    HANDLE release() { return std::exchange(m_handle, nullptr); }
    void reset() {
        if (m_handle)
            CloseHandle(m_handle);
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
};

} // namespace orvi::sys::win32
