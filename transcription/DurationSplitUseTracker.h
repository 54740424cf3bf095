// Counts the transcriptions running on the resident short-clip model, so that
// the model is never released under one: retirement waits until idle.
//
//   tracker.beginUse();            // in the same main-actor turn the actor was read
//   ... run the recognition ...
//   tracker.endUse();              // exactly once, success or failure
//
//   co_await tracker.waitUntilIdle();   // before cleaning the actor up
//
// Main-actor only.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/Continuation.h"
#include "runtime/Task.h"

namespace zorel {

class DurationSplitUseTracker {
 public:
  void beginUse() { ++activeUses_; }
  // Resumes every idle waiter, in arrival order, when the count reaches 0.
  // An end without a begin is ignored (logged): the count never goes below 0.
  void endUse();
  // Returns at once when no use is active.
  runtime::Task<void> waitUntilIdle();

  std::int64_t activeUses() const { return activeUses_; }
  std::size_t idleWaiterCount() const { return idleWaiters_.size(); }

 private:
  std::int64_t activeUses_ = 0;
  std::vector<runtime::Continuation<void>> idleWaiters_;
};

}  // namespace zorel
