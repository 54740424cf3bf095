// FrontApplication for tests: the test says which process is in front;
// setFrontmost() notifies the subscribers on the calling thread when the front
// process changes. Thread-safe.
#pragma once

#include <memory>
#include <mutex>

#include "platform/frontapp/FrontApplication.h"

namespace zorel::platform {

class FakeFrontApplication final : public FrontApplication {
 public:
  explicit FakeFrontApplication(std::optional<ProcessId> front = std::nullopt) : front_(front) {}

  void setFrontmost(std::optional<ProcessId> pid) {
    {
      std::lock_guard lock(mutex_);
      if (front_ == pid) return;
      front_ = pid;
    }
    observers_->notify(pid);
  }

  std::optional<ProcessId> frontmostProcess() override {
    std::lock_guard lock(mutex_);
    ++reads_;
    return front_;
  }
  ActivationSubscription subscribeActivations(ActivationHandler handler) override {
    return observers_->add(std::move(handler));
  }

  int reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }

 private:
  mutable std::mutex mutex_;  // guards front_ and reads_
  std::optional<ProcessId> front_;
  int reads_ = 0;
  std::shared_ptr<ActivationObservers> observers_ = std::make_shared<ActivationObservers>();
};

}  // namespace zorel::platform
