// The bounds of one walk of another application's accessibility tree: a
// deadline on a monotonic clock, a cancellation test and a number of elements
// that may still be visited (each visit takes one).
//
//   auto cancellation = std::make_shared<AccessibilityCaptureCancellation>();
//   AccessibilityCaptureBudget budget(uptimeSeconds() + 0.25, 400,
//       [cancellation] { return cancellation->isCancelled(); });
//   auto web = findFirstWebArea(window, 10, 140, budget, context);
//
// Thread-compatible: belongs to one walk at a time.
#pragma once

#include <cstdint>
#include <functional>

namespace zorel {

// Seconds since boot on the monotonic clock.
double uptimeSeconds();

class AccessibilityCaptureBudget {
 public:
  using Clock = std::function<double()>;
  using CancellationTest = std::function<bool()>;

  AccessibilityCaptureBudget(double deadline, std::int64_t remainingNodes, CancellationTest isCancelled = {},
                             Clock now = &uptimeSeconds);

  double deadline() const { return deadline_; }
  double now() const { return now_(); }
  bool isCancelled() const { return isCancelled_ && isCancelled_(); }
  bool isPastDeadline() const { return !(now_() < deadline_); }
  // Seconds left before the deadline (may be negative).
  double remainingSeconds() const { return deadline_ - now_(); }

  std::int64_t remainingNodes = 0;

 private:
  double deadline_;
  CancellationTest isCancelled_;
  Clock now_;
};

}  // namespace zorel
