#include "platform/accessibility/AccessibilityCaptureBudget.h"

#include <chrono>
#include <utility>

namespace zorel {

double uptimeSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

AccessibilityCaptureBudget::AccessibilityCaptureBudget(double deadline, std::int64_t nodes,
                                                       CancellationTest isCancelled, Clock now)
    : remainingNodes(nodes), deadline_(deadline), isCancelled_(std::move(isCancelled)), now_(std::move(now)) {}

}  // namespace zorel
