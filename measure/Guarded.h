// SPDX-License-Identifier: GPL-3.0-or-later
// A value shared by the GUI thread and the sampling thread, read and written under a lock.
// Used where std::atomic is not lock-free (extended-precision temperatures, the history).
#pragma once

#include <mutex>
#include <utility>

namespace qm52::measure {

template <class T>
class Guarded {
  public:
    Guarded() = default;
    explicit Guarded(T value) : m_value(std::move(value)) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    T Load() const {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void Store(T value) {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }
    // Runs f on the value under the lock, to read a part of it without a copy of the whole;
    // f must not call back into this object.
    template <class F>
    decltype(auto) Read(F&& f) const {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(f)(std::as_const(m_value));
    }
    // Runs f on the value under the lock; f must not call back into this object.
    template <class F>
    decltype(auto) Modify(F&& f) {
        std::lock_guard lock(m_mutex);
        return std::forward<F>(f)(m_value);
    }

    operator T() const { return Load(); }
    Guarded& operator=(T value) {
        Store(std::move(value));
        return *this;
    }

  private:
    mutable std::mutex m_mutex;
    T m_value{};
};

}  // namespace qm52::measure
