// The handlers that want to hear of application activations, shared by every
// FrontApplication implementation so they all keep the same promise: once a
// subscription is dropped its handler is never called again, also when the
// drop races a notification on another thread.
//
// Thread-safety: thread-safe. notify() may run on any thread; a handler may
// drop its own subscription (or another's) from inside a call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zorel::platform {

// A process identifier as the system reports it (pid_t on Linux).
using ProcessId = std::int32_t;

using ActivationHandler = std::function<void(std::optional<ProcessId>)>;

class ActivationObservers;

// Keeps one handler subscribed while it lives. Move-only.
class ActivationSubscription {
 public:
  ActivationSubscription() = default;
  ActivationSubscription(std::weak_ptr<ActivationObservers> observers, std::uint64_t id)
      : observers_(std::move(observers)), id_(id) {}
  ActivationSubscription(ActivationSubscription&& other) noexcept { swap(other); }
  ActivationSubscription& operator=(ActivationSubscription&& other) noexcept {
    if (this != &other) {
      reset();
      swap(other);
    }
    return *this;
  }
  ActivationSubscription(const ActivationSubscription&) = delete;
  ActivationSubscription& operator=(const ActivationSubscription&) = delete;
  ~ActivationSubscription() { reset(); }

  // Unsubscribes now; the handler is not running and will not run when this
  // returns (unless called from inside the handler itself).
  void reset();
  bool isActive() const { return id_ != 0; }

 private:
  void swap(ActivationSubscription& other) noexcept {
    std::swap(observers_, other.observers_);
    std::swap(id_, other.id_);
  }
  std::weak_ptr<ActivationObservers> observers_;
  std::uint64_t id_ = 0;
};

class ActivationObservers : public std::enable_shared_from_this<ActivationObservers> {
 public:
  ActivationSubscription add(ActivationHandler handler);
  void remove(std::uint64_t id);
  // Calls every handler subscribed now, in subscription order.
  void notify(std::optional<ProcessId> pid);

 private:
  struct Entry {
    std::uint64_t id;
    std::shared_ptr<ActivationHandler> handler;
  };
  std::mutex mutex_;          // guards entries_ and nextId_
  std::vector<Entry> entries_;
  std::uint64_t nextId_ = 1;
  // Held while handlers run, so remove() can wait for a running call to end.
  std::recursive_mutex dispatchMutex_;
  std::mutex dispatchThreadMutex_;  // guards dispatchThread_
  std::thread::id dispatchThread_;
};

}  // namespace zorel::platform
