#include "transcription/HistoryWriteGate.h"

#include <chrono>
#include <cmath>

#include "runtime/Sleep.h"

namespace zorel {

std::shared_ptr<HistoryWriteGate> HistoryWriteGate::create(double timeoutSeconds) {
  std::shared_ptr<HistoryWriteGate> gate(new HistoryWriteGate());
  std::weak_ptr<HistoryWriteGate> weak = gate;
  // NaN or negative: open on the first turn rather than never.
  const double seconds = std::isfinite(timeoutSeconds) ? std::max(timeoutSeconds, 0.0) : (timeoutSeconds > 0 ? 1e9 : 0);
  const auto delay = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
  auto timeout = [weak, delay]() -> runtime::Task<void> {
    try {
      co_await runtime::sleepForIncludingSuspend(delay);
    } catch (const runtime::CancellationError&) {
      // A cut-short sleep still opens the gate: writes must not stay held.
    }
    if (auto g = weak.lock()) g->open();
  };
  runtime::spawnOnMain(std::move(timeout));
  return gate;
}

void HistoryWriteGate::open() {
  if (isOpen_) return;
  isOpen_ = true;
  std::vector<runtime::Continuation<void>> taken;
  taken.swap(waiters_);
  for (auto& waiter : taken) waiter.resume();
}

runtime::Task<void> HistoryWriteGate::wait() {
  auto self = shared_from_this();  // a waiter keeps its gate alive
  co_await runtime::onMainActor();
  if (isOpen_) co_return;
  co_await runtime::withContinuation<void>([this](runtime::Continuation<void> c) { waiters_.push_back(std::move(c)); });
}

}  // namespace zorel
