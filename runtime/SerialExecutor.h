// Runs posted jobs one at a time, in posting order, on a target executor
// (normally the background pool): the executor of an actor. Work posted to the
// same SerialExecutor never overlaps, although consecutive jobs may run on
// different threads of the target.
//
//   auto actor = std::make_shared<SerialExecutor>(backgroundExecutor(), "com.zorel.credentials");
//   co_await switchTo(actor);   // the rest of the coroutine runs isolated to it
//
// The queue keeps itself alive while it has work, so dropping the last
// reference with jobs pending still runs them. Thread-safe.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "runtime/Executor.h"

namespace zorel::runtime {

class SerialExecutor final : public Executor {
 public:
  explicit SerialExecutor(std::shared_ptr<Executor> target, std::string label = {});

  void post(Job job) override;
  const std::string& label() const { return label_; }

 private:
  void drain();

  std::shared_ptr<Executor> target_;
  std::string label_;
  std::mutex mutex_;  // guards queue_ and scheduled_
  std::deque<Job> queue_;
  bool scheduled_ = false;  // a drain job is posted to the target or running
};

}  // namespace zorel::runtime
