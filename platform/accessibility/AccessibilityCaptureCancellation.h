// The cancellation flag of one accessibility capture: set from the capture
// task's cancellation handler, read by the walk through its budget.
//
// Thread-safe: one mutex guards the flag.
#pragma once

#include <mutex>

namespace zorel {

class AccessibilityCaptureCancellation {
 public:
  void cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  bool isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }

 private:
  mutable std::mutex mutex_;  // guards cancelled_
  bool cancelled_ = false;
};

}  // namespace zorel
