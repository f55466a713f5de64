#include "sys/desktop_links.h"

#include <mutex>
#include <optional>

namespace orvi::sys {

namespace {

// Set once and never reset, so a pointer handed out stays valid for the life of the process.
template <typename T> class OnceSlot {
public:
    bool set(T value) {
        std::lock_guard lock(m_mutex);
        if (m_value)
            return false;
        m_value.emplace(std::move(value));
        return true;
    }
    const T* get() {
        std::lock_guard lock(m_mutex);
        return m_value ? &*m_value : nullptr;
    }

private:
    std::mutex m_mutex;
    std::optional<T> m_value;
};

OnceSlot<TrayLink>& tray_slot() {
    static OnceSlot<TrayLink> slot;
    return slot;
}

OnceSlot<std::function<void()>>& wake_slot() {
    static OnceSlot<std::function<void()>> slot;
    return slot;
}

} // namespace

bool set_tray_link(TrayLink link) {
    return tray_slot().set(std::move(link));
}
const TrayLink* tray_link() {
    return tray_slot().get();
}

bool set_wake_link(std::function<void()> wake) {
    return wake_slot().set(std::move(wake));
}
const std::function<void()>* wake_link() {
    return wake_slot().get();
}

} // namespace orvi::sys
