#include "transcription/DurationSplitUseTracker.h"

#include "platform/log/UnifiedLog.h"

namespace zorel {

void DurationSplitUseTracker::endUse() {
  if (activeUses_ <= 0) {
    static const platform::Logger log("com.tolqa.zorel2", "DurationSplit");
    log.error("endUse without a matching beginUse; ignored");
    return;
  }
  if (--activeUses_ > 0) return;
  std::vector<runtime::Continuation<void>> taken;
  taken.swap(idleWaiters_);
  for (auto& waiter : taken) waiter.resume();
}

runtime::Task<void> DurationSplitUseTracker::waitUntilIdle() {
  while (activeUses_ >= 1) {
    co_await runtime::withContinuation<void>(
        [this](runtime::Continuation<void> c) { idleWaiters_.push_back(std::move(c)); });
  }
}

}  // namespace zorel
