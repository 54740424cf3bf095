// A repeating timer on the runtime's timer service: calls `onFire` every
// period (first after one period) until invalidated. `onFire` runs on the
// timer service's thread and must only post work elsewhere.
//
// Owned by std::shared_ptr; pending firings hold it weakly, so dropping the
// last reference stops it. Thread-safe.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "runtime/TimerService.h"

namespace zorel::internal {

class RepeatingTimer : public std::enable_shared_from_this<RepeatingTimer> {
 public:
  static std::shared_ptr<RepeatingTimer> schedule(std::shared_ptr<runtime::TimerService> timers,
                                                  std::chrono::nanoseconds period, std::function<void()> onFire);
  ~RepeatingTimer();

  void invalidate();
  bool isValid() const;
  std::chrono::nanoseconds period() const { return period_; }

 private:
  RepeatingTimer(std::shared_ptr<runtime::TimerService> timers, std::chrono::nanoseconds period,
                 std::function<void()> onFire);
  void arm();

  const std::shared_ptr<runtime::TimerService> timers_;
  const std::chrono::nanoseconds period_;
  const std::function<void()> onFire_;
  mutable std::mutex mutex_;  // guards id_ and valid_
  runtime::TimerService::TimerId id_ = 0;
  bool valid_ = true;
};

}  // namespace zorel::internal
