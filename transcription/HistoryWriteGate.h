// Holds a dictation's history writes back until its text has been delivered:
// writers wait on the gate, the pipeline opens it once typing returned, and a
// time-out opens it at the latest. The time-out counts time the machine spent
// asleep (the suspend-aware timer of runtime/).
//
//   auto gate = HistoryWriteGate::create(10.0);
//   auto bound = HistoryWriteGate::current.bind(gate);   // for this dictation's run
//   ...                                                  // queued writes capture current.get()
//   gate->open();                                        // after the paste
//
//   co_await gate->wait();                               // in a queued write, before saving
//
// Opening is final; a new dictation gets a new gate. Waiters resume in the
// order they started waiting. The time-out task holds the gate weakly: a gate
// nobody holds goes away and its time-out then does nothing.
//
// Main-actor only (wait() hops there first).
#pragma once

#include <memory>
#include <vector>

#include "runtime/Continuation.h"
#include "runtime/Task.h"
#include "runtime/TaskLocal.h"

namespace zorel {

class HistoryWriteGate : public std::enable_shared_from_this<HistoryWriteGate> {
 public:
  // Starts the time-out task on the main actor at the caller's priority.
  static std::shared_ptr<HistoryWriteGate> create(double timeoutSeconds);

  // The gate of the dictation whose processing the current task runs, if any.
  static inline runtime::TaskLocal<std::shared_ptr<HistoryWriteGate>> current{nullptr};

  // Opens the gate and resumes every waiter; harmless when already open.
  void open();
  // Returns at once when open, else when the gate opens. Never fails.
  runtime::Task<void> wait();
  bool isOpen() const { return isOpen_; }
  std::size_t waiterCount() const { return waiters_.size(); }

  HistoryWriteGate(const HistoryWriteGate&) = delete;
  HistoryWriteGate& operator=(const HistoryWriteGate&) = delete;

 private:
  HistoryWriteGate() = default;

  bool isOpen_ = false;
  std::vector<runtime::Continuation<void>> waiters_;  // empty while open
};

}  // namespace zorel
