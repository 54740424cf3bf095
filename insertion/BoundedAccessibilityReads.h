// Runs accessibility reads of another application off the main actor, each
// as one physical operation with a 0.7 s deadline, at most one per read lane
// at a time. A read abandoned at its deadline keeps its lane until it really
// ends, so a hung application cannot pile up blocked reads: later reads of
// that lane get no answer at once. Every failure, time-out, busy lane or
// cancellation is an absent answer; nothing throws.
//
//   auto target = co_await reads.run<PasteTarget>(BoundedAccessibilityReads::kCaptureLane,
//                                                [=] { return reader.captureTarget(pid, true); });
//
// Lanes: 0 target capture and Draft state, 1 field probe, 2 caret.
// Thread-safety: thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "runtime/RetainedAsyncOperationGate.h"
#include "runtime/Task.h"

namespace zorel {

class BoundedAccessibilityReads {
 public:
  static constexpr int kCaptureLane = 0;
  static constexpr int kProbeLane = 1;
  static constexpr int kCaretLane = 2;

  explicit BoundedAccessibilityReads(double deadlineSeconds = 0.7) : deadline_(deadlineSeconds) {}

  template <class T>
  runtime::Task<std::optional<T>> run(int lane, std::function<std::optional<T>()> body) {
    if (runtime::isCancelled()) co_return std::nullopt;
    std::optional<T> answer;
    try {
      auto timeout = [] { return std::make_exception_ptr(std::runtime_error("accessibility read timed out")); };
      auto operation = [body]() -> runtime::Task<std::optional<T>> { co_return body(); };
      auto read = runRetainedOperation(gate_, lane, deadline_, timeout, operation);
      answer = co_await read;
    } catch (...) {
      answer.reset();
    }
    co_return answer;
  }

  const std::shared_ptr<RetainedAsyncOperationGate<int>>& gate() const { return gate_; }

 private:
  double deadline_;
  std::shared_ptr<RetainedAsyncOperationGate<int>> gate_ = std::make_shared<RetainedAsyncOperationGate<int>>();
};

}  // namespace zorel
