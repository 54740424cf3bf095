#include "runtime/ProgressThrottler.h"

#include <cmath>
#include <limits>

namespace zorel {

ProgressThrottler::ProgressThrottler(WallClock clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

bool ProgressThrottler::shouldEmit(double progress) {
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  const double elapsed =
      lastUpdateTime_ ? std::chrono::duration<double>(now - *lastUpdateTime_).count()
                      : std::numeric_limits<double>::infinity();
  // Every comparison with NaN is false, so a NaN report never passes.
  const bool pass = progress <= 0.0 || progress >= 1.0 ||
                    (elapsed >= minInterval && std::fabs(progress - lastValue_) >= minChange);
  if (!pass) return false;
  lastUpdateTime_ = now;
  lastValue_ = progress;
  return true;
}

}  // namespace zorel
