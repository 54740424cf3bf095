// Fires callbacks after a delay: what cancellable sleeps and deadlines are
// built on. A fired callback runs on the timer's own thread (or, for the
// manual timer, inside advance()); it must be short and only post work to an
// executor.
//
// ThreadTimerService is the real one: a runtime-owned thread sleeping on the
// monotonic clock until the earliest deadline. ManualTimerService is a fake
// clock for tests: time moves only when the test calls advance().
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

  // The timer's notion of "now" (monotonic).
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

class ThreadTimerService final : public TimerService {
 public:
  ThreadTimerService();
  ~ThreadTimerService() override;  // pending timers are dropped unrun

  Clock::time_point now() const override;
  TimerId schedule(std::chrono::nanoseconds delay, Job callback) override;
  bool cancel(TimerId id) override;

 private:
  void loop();

  std::mutex mutex_;  // guards timers_, nextId_, stopping_
  std::condition_variable wake_;
  std::multimap<Clock::time_point, std::pair<TimerId, Job>> timers_;
  std::map<TimerId, Clock::time_point> deadlines_;
  TimerId nextId_ = 1;
  bool stopping_ = false;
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
  mutable std::mutex mutex_;  // guards now_, timers_, deadlines_, nextId_
  Clock::time_point now_;
  std::multimap<Clock::time_point, std::pair<TimerId, Job>> timers_;
  std::map<TimerId, Clock::time_point> deadlines_;
  TimerId nextId_ = 1;
};

}  // namespace zorel::runtime
