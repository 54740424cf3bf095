// Decides which progress reports are worth passing on to listeners: at most
// one every half second, and only when the value moved by at least 0.02, but
// the start (0 or below) and the end (1 or above) always.
//
//   if (throttler.shouldEmit(fraction)) publish(fraction);
//
// Time is read from the wall clock (injectable for tests). A value that is
// not a number is never let through.
//
// Thread-safe: one internal lock serialises shouldEmit (the throttler's actor).
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace zorel {

class ProgressThrottler {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  static constexpr double minInterval = 0.5;  // seconds between two throttled reports
  static constexpr double minChange = 0.02;   // least change between two throttled reports

  explicit ProgressThrottler(WallClock clock = {});

  // True when this report should be passed on; a true result also records it.
  bool shouldEmit(double progress);

 private:
  WallClock clock_;
  std::mutex mutex_;  // guards lastUpdateTime_ and lastValue_
  // None: the distant past (any elapsed time counts as long enough).
  std::optional<std::chrono::system_clock::time_point> lastUpdateTime_;
  double lastValue_ = -1.0;
};

}  // namespace zorel
