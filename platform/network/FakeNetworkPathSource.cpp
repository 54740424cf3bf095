#include "platform/network/FakeNetworkPathSource.h"

namespace zorel::platform {

void FakeNetworkPathSource::start(std::shared_ptr<runtime::Executor> deliveryQueue, Handler handler) {
  std::lock_guard lock(mutex_);
  ++startCount_;
  if (handler_ || cancelled_) return;
  queue_ = std::move(deliveryQueue);
  handler_ = std::make_shared<Handler>(std::move(handler));
  live_ = std::make_shared<std::atomic<bool>>(true);
}

void FakeNetworkPathSource::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  if (live_) live_->store(false);
}

void FakeNetworkPathSource::deliver(NetworkPath path) {
  std::shared_ptr<runtime::Executor> queue;
  std::shared_ptr<Handler> handler;
  std::shared_ptr<std::atomic<bool>> live;
  {
    std::lock_guard lock(mutex_);
    if (!handler_ || cancelled_) return;
    queue = queue_;
    handler = handler_;
    live = live_;
  }
  queue->post([handler, live, path] {
    if (live->load()) (*handler)(path);
  });
}

int FakeNetworkPathSource::startCount() const {
  std::lock_guard lock(mutex_);
  return startCount_;
}

bool FakeNetworkPathSource::isCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

}  // namespace zorel::platform
