// Serialises whole clipboard transactions (a delivery, or the history
// copying an entry): at most one holds the gate, at most 8 wait, served first
// come first served; a cancelled waiter leaves the queue at once.
//
//   auto token = co_await gate.acquire();
//   if (!token) co_return failed(queueBusy);
//   ... the whole pasteboard transaction ...
//   gate.release(*token);  // on every path
//
// Main-actor only: acquire() and release() run on the main actor.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "runtime/Continuation.h"
#include "runtime/RetainedAsyncOperationGate.h"
#include "runtime/Task.h"

namespace zorel {

class ClipboardInsertionTransactionGate : public std::enable_shared_from_this<ClipboardInsertionTransactionGate> {
 public:
  using Token = RetainedOperationID;
  static constexpr std::size_t maximumQueuedTransactions = 8;

  // The new owner token; none when the caller was cancelled or the queue is full.
  runtime::Task<std::optional<Token>> acquire();
  // Gives the gate up when `token` owns it (handing it straight to the oldest
  // waiter); any other token changes nothing.
  void release(Token token);

  bool isHeld() const { return owner_.has_value(); }
  std::size_t waiting() const { return waiters_.size(); }

 private:
  struct Waiter {
    Token id;
    runtime::Continuation<bool> resume;
  };
  void cancelWaiter(Token token);

  std::optional<Token> owner_;
  std::deque<Waiter> waiters_;
};

}  // namespace zorel
