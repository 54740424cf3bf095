// Fires callbacks after a delay: what cancellable sleeps and deadlines are
// built on. A fired callback runs on the timer's own thread (or, for the
// manual timer, inside advance()); it must be short and only post work to an
// executor.
//
// ThreadTimerService is the real one: a runtime-owned thread sleeping on the
// monotonic clock until the earliest deadline, which stands still while the
// system is suspended. BootClockTimerService counts on through suspend: its
// thread waits on a timerfd of the boot clock (CLOCK_BOOTTIME), for waits
// measured in time that passes for the user, whether the machine slept or not.
// ManualTimerService is a fake clock for tests: time moves only when the test
// calls advance().
//
// Thread-safety: schedule(), cancel() and now() are thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <optional>
#include <mutex>
#include <thread>
#include <utility>

#include "runtime/Job.h"

namespace zorel::runtime {

using Clock = std::chrono::steady_clock;

class TimerService {
 public:
  using TimerId = std::uint64_t;

  virtual ~TimerService() = default;

  // The timer's notion of "now" (monotonic; the boot clock's reading, in the
  // same type, for BootClockTimerService).
  virtual Clock::time_point now() const = 0;
  // Runs `callback` once `delay` has passed (saturating: an enormous delay
  // means "never in practice", not an overflow). Returns an id for cancel().
  virtual TimerId schedule(std::chrono::nanoseconds delay, Job callback) = 0;
  // Drops a timer that has not fired yet; its callback is destroyed unrun.
  // Returns whether it was still pending.
  virtual bool cancel(TimerId id) = 0;
};

// Adds `delay` to `from`, saturating at the clock's largest time point.
Clock::time_point saturatingAdd(Clock::time_point from, std::chrono::nanoseconds delay);

namespace detail {
// The pending timers of one service, earliest first, with their ids. Not
// synchronised: the owning service locks around every call.
class TimerQueue {
 public:
  // Adds a timer due at `due`; returns its id and whether it is now the
  // earliest pending one.
  std::pair<TimerService::TimerId, bool> add(Clock::time_point due, Job callback);
  // Drops a pending timer, moving its callback into `dropped` so that the
  // caller destroys it outside its lock. Returns whether it was pending.
  bool remove(TimerService::TimerId id, Job& dropped);
  std::optional<Clock::time_point> nextDeadline() const;
  // Removes the earliest timer and returns its callback (the queue must not
  // be empty).
  Job takeFirst();
  std::size_t size() const { return timers_.size(); }

 private:
  std::multimap<Clock::time_point, std::pair<TimerService::TimerId, Job>> timers_;
  std::map<TimerService::TimerId, Clock::time_point> deadlines_;
  TimerService::TimerId nextId_ = 1;
};
// What the two real services share: the queue under one lock, deadlines
// counted from now(), and a wake-up of the timer thread when a new timer
// comes first.
class ThreadedTimerService : public TimerService {
 public:
  TimerId schedule(std::chrono::nanoseconds delay, Job callback) override;
  bool cancel(TimerId id) override;

 protected:
  // Makes the timer thread look at the queue again (a new earliest timer, or
  // stopping_ set).
  virtual void wakeLoop() = 0;

  std::mutex mutex_;  // guards queue_, stopping_
  TimerQueue queue_;
  bool stopping_ = false;
};
}  // namespace detail

class ThreadTimerService final : public detail::ThreadedTimerService {
 public:
  ThreadTimerService();
  ~ThreadTimerService() override;  // pending timers are dropped unrun

  Clock::time_point now() const override;

 private:
  void wakeLoop() override;
  void loop();

  std::condition_variable wake_;
  std::thread thread_;
};

class BootClockTimerService final : public detail::ThreadedTimerService {
 public:
  // Throws std::system_error when the kernel offers no boot-clock timer.
  BootClockTimerService();
  ~BootClockTimerService() override;  // pending timers are dropped unrun

  Clock::time_point now() const override;

 private:
  void wakeLoop() override;
  void loop();

  int timerFd_ = -1;  // a CLOCK_BOOTTIME timerfd armed for the earliest deadline
  int wakeFd_ = -1;   // an eventfd: a new earliest timer, or the end
  std::thread thread_;
};

class ManualTimerService final : public TimerService {
 public:
  // The fake clock starts at an arbitrary fixed point.
  ManualTimerService();

  Clock::time_point now() const override;
  TimerId schedule(std::chrono::nanoseconds delay, Job callback) override;
  bool cancel(TimerId id) override;

  // Moves the clock forward by `by`, firing due timers in deadline order (the
  // clock reads each timer's deadline while its callback runs). Returns how
  // many fired. Call from one thread at a time.
  std::size_t advance(std::chrono::nanoseconds by);
  // Fires the earliest pending timer if it is due by `limit`, moving the clock
  // to its deadline; false when none is due.
  bool fireNextDue(Clock::time_point limit);
  // Deadline of the earliest pending timer, if any.
  std::optional<Clock::time_point> nextDeadline() const;
  std::size_t pendingCount() const;

 private:
  mutable std::mutex mutex_;  // guards now_, queue_
  Clock::time_point now_;
  detail::TimerQueue queue_;
};

}  // namespace zorel::runtime
