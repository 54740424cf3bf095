#include "runtime/RepeatingTimer.h"

#include <utility>

namespace zorel::internal {

std::shared_ptr<RepeatingTimer> RepeatingTimer::schedule(std::shared_ptr<runtime::TimerService> timers,
                                                         std::chrono::nanoseconds period, std::function<void()> onFire) {
  std::shared_ptr<RepeatingTimer> timer(new RepeatingTimer(std::move(timers), period, std::move(onFire)));
  timer->arm();
  return timer;
}

RepeatingTimer::RepeatingTimer(std::shared_ptr<runtime::TimerService> timers, std::chrono::nanoseconds period,
                               std::function<void()> onFire)
    : timers_(std::move(timers)), period_(period), onFire_(std::move(onFire)) {}

RepeatingTimer::~RepeatingTimer() { invalidate(); }

void RepeatingTimer::arm() {
  std::lock_guard lock(mutex_);
  if (!valid_) return;
  std::weak_ptr<RepeatingTimer> weak = weak_from_this();
  id_ = timers_->schedule(period_, [weak] {
    auto self = weak.lock();
    if (!self || !self->isValid()) return;
    self->arm();
    self->onFire_();
  });
}

void RepeatingTimer::invalidate() {
  runtime::TimerService::TimerId id = 0;
  {
    std::lock_guard lock(mutex_);
    if (!valid_) return;
    valid_ = false;
    id = id_;
  }
  if (id != 0) timers_->cancel(id);
}

bool RepeatingTimer::isValid() const {
  std::lock_guard lock(mutex_);
  return valid_;
}

}  // namespace zorel::internal
