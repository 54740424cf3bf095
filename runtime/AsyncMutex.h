// A first-in-first-out lock for asynchronous code: the holder may suspend
// while it holds the lock, and waiters get it strictly in the order they
// asked. Not re-entrant: a holder that locks again waits behind itself.
//
//   co_await cacheLock.lock();
//   try { co_await refreshCache(); } catch (...) { cacheLock.unlock(); throw; }
//   cacheLock.unlock();
//
//   auto held = co_await cacheLock.scopedLock();     // or: unlocks when `held` ends
//
// lock() cannot fail and cannot be cancelled; every holder must call unlock()
// exactly once on every path out of its critical section. unlock() hands the
// lock straight to the oldest waiter (nobody can take it in between); the
// waiter continues on its own executor. unlock() on a free mutex writes a
// warning to the unified log and changes nothing. Destroy a mutex only when
// nobody waits on it.
//
// Thread-safe: one internal lock serialises every operation, standing in for
// the mutex's own actor; lock() and unlock() may be called from any task.
#pragma once

#include <coroutine>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/Task.h"

namespace zorel {

class AsyncMutex {
 public:
  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  class LockAwaiter {
   public:
    explicit LockAwaiter(AsyncMutex& mutex) : mutex_(mutex) {}
    bool await_ready() { return mutex_.tryAcquire(); }
    bool await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}

   private:
    AsyncMutex& mutex_;
  };

  // Returns (resumes) when the caller holds the lock.
  [[nodiscard]] LockAwaiter lock() { return LockAwaiter(*this); }
  void unlock();

  // Holds the lock until destroyed (or until unlock() is called on it).
  class Guard {
   public:
    Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() { unlock(); }
    void unlock() {
      if (mutex_) std::exchange(mutex_, nullptr)->unlock();
    }

   private:
    friend class AsyncMutex;
    explicit Guard(AsyncMutex* mutex) : mutex_(mutex) {}
    AsyncMutex* mutex_;
  };
  runtime::Task<Guard> scopedLock();

  // State, for diagnostics and tests.
  bool isLocked() const;
  // Length of the waiter list, served entries not yet dropped included.
  std::size_t waiterListLength() const;
  std::int64_t waitersHeadIndex() const;
  std::size_t pendingWaiters() const;

 private:
  bool tryAcquire();

  mutable std::mutex mutex_;  // guards isLocked_, waiters_, waitersHeadIndex_
  bool isLocked_ = false;
  std::vector<std::shared_ptr<runtime::detail::Suspension>> waiters_;
  std::int64_t waitersHeadIndex_ = 0;
};

}  // namespace zorel
