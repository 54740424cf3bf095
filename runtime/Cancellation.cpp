#include "runtime/Cancellation.h"

#include "runtime/TaskContext.h"

namespace zorel::runtime {

bool isCancelled() { return currentContextRaw()->isCancelled(); }

void checkCancellation() {
  if (isCancelled()) throw CancellationError();
}

std::stop_token currentStopToken() { return currentContextRaw()->stopToken(); }

CancellationRegistration::CancellationRegistration(std::stop_token token,
                                                   std::function<void()> handler)
    : callback_(std::make_unique<std::stop_callback<std::function<void()>>>(std::move(token),
                                                                             std::move(handler))) {}

CancellationRegistration onTaskCancelled(std::function<void()> handler) {
  return CancellationRegistration(currentStopToken(), std::move(handler));
}

}  // namespace zorel::runtime
