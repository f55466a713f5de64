#pragma once
// A value behind a mutex, jointly owned by the UI thread and the threads that write it.
// Copy out under the lock and draw from the copy; never hold two of these locks at once.

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace orvi {

template <typename T> class Shared {
    struct Cell {
        std::mutex mutex;
        T value;
        template <typename... Args> explicit Cell(Args&&... args) : value(std::forward<Args>(args)...) {}
    };

public:
    class Guard {
    public:
        explicit Guard(Cell& cell) : m_lock(cell.mutex), m_value(&cell.value) {}
        T& operator*() const { return *m_value; }
        T* operator->() const { return m_value; }

    private:
        std::unique_lock<std::mutex> m_lock;
        T* m_value;
    };

    Shared() : m_cell(std::make_shared<Cell>()) {}
    // Builds the value in place; never chosen for copying another handle.
    template <typename First, typename... Rest>
        requires(!std::is_same_v<std::remove_cvref_t<First>, Shared>)
    explicit Shared(First&& first, Rest&&... rest)
        : m_cell(std::make_shared<Cell>(std::forward<First>(first), std::forward<Rest>(rest)...)) {}
    Shared(const Shared&) = default;
    Shared(Shared&&) = default;
    Shared& operator=(const Shared&) = default;
    Shared& operator=(Shared&&) = default;

    Guard lock() const { return Guard(*m_cell); }

    // A copy taken under the lock, for drawing.
    T snapshot() const {
        auto guard = lock();
        return *guard;
    }

    // True when both handles share one value.
    bool same_as(const Shared& other) const { return m_cell == other.m_cell; }

private:
    std::shared_ptr<Cell> m_cell;
};

} // namespace orvi
