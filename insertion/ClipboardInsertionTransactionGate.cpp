#include "insertion/ClipboardInsertionTransactionGate.h"

#include <algorithm>

#include "runtime/Cancellation.h"

namespace zorel {

runtime::Task<std::optional<ClipboardInsertionTransactionGate::Token>> ClipboardInsertionTransactionGate::acquire() {
  if (runtime::isCancelled()) co_return std::nullopt;
  const Token token = Token::make();
  if (!owner_ && waiters_.empty()) {
    owner_ = token;
    co_return token;
  }
  if (waiters_.size() >= maximumQueuedTransactions) co_return std::nullopt;

  // A cancellation may arrive on any thread: it only hops to the main actor,
  // which takes the waiter out of the queue.
  std::weak_ptr<ClipboardInsertionTransactionGate> weak = weak_from_this();
  auto onCancel = runtime::onTaskCancelled([weak, token] {
    runtime::spawnOnMain([weak, token]() -> runtime::Task<void> {
      if (auto gate = weak.lock()) gate->cancelWaiter(token);
      co_return;
    });
  });
  auto* self = this;
  const bool granted = co_await runtime::withContinuation<bool>([self, token](runtime::Continuation<bool> c) {
    if (runtime::isCancelled()) {
      c.resume(false);
      return;
    }
    self->waiters_.push_back({token, c});
  });
  onCancel.reset();
  if (granted && !runtime::isCancelled()) co_return token;
  if (granted) release(token);  // cancelled just after the grant: pass it on
  co_return std::nullopt;
}

void ClipboardInsertionTransactionGate::release(Token token) {
  if (!owner_ || !(*owner_ == token)) return;
  owner_.reset();
  if (waiters_.empty()) return;
  Waiter next = std::move(waiters_.front());
  waiters_.pop_front();
  owner_ = next.id;
  next.resume.resume(true);
}

void ClipboardInsertionTransactionGate::cancelWaiter(Token token) {
  auto it = std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& w) { return w.id == token; });
  if (it == waiters_.end()) return;
  auto resume = it->resume;
  waiters_.erase(it);
  resume.resume(false);
}

}  // namespace zorel
