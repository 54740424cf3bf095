// Network path source for tests: the test delivers paths by hand.
// Thread-safe.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/network/NetworkPathSource.h"

namespace zorel::platform {

class FakeNetworkPathSource final : public NetworkPathSource {
 public:
  void start(std::shared_ptr<runtime::Executor> deliveryQueue, Handler handler) override;
  void cancel() override;

  // Queues `path` for the handler on the delivery queue (nothing when not
  // started or cancelled).
  void deliver(NetworkPath path);

  int startCount() const;
  bool isCancelled() const;

 private:
  mutable std::mutex mutex_;  // guards all below
  std::shared_ptr<runtime::Executor> queue_;
  std::shared_ptr<Handler> handler_;
  std::shared_ptr<std::atomic<bool>> live_;
  int startCount_ = 0;
  bool cancelled_ = false;
};

}  // namespace zorel::platform
