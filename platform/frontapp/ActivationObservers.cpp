#include "platform/frontapp/ActivationObservers.h"

#include <algorithm>

namespace zorel::platform {

void ActivationSubscription::reset() {
  if (id_ == 0) return;
  if (auto observers = observers_.lock()) observers->remove(id_);
  observers_.reset();
  id_ = 0;
}

ActivationSubscription ActivationObservers::add(ActivationHandler handler) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = nextId_++;
  entries_.push_back({id, std::make_shared<ActivationHandler>(std::move(handler))});
  return ActivationSubscription(weak_from_this(), id);
}

void ActivationObservers::remove(std::uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  }
  // Wait for a notification running on another thread to finish; a handler
  // that unsubscribes from inside its own call must not wait for itself.
  bool onDispatchThread;
  {
    std::lock_guard lock(dispatchThreadMutex_);
    onDispatchThread = dispatchThread_ == std::this_thread::get_id();
  }
  if (!onDispatchThread) std::lock_guard wait(dispatchMutex_);
}

void ActivationObservers::notify(std::optional<ProcessId> pid) {
  std::lock_guard dispatch(dispatchMutex_);
  std::thread::id previous;
  {
    std::lock_guard lock(dispatchThreadMutex_);
    previous = dispatchThread_;
    dispatchThread_ = std::this_thread::get_id();
  }
  std::vector<Entry> snapshot;
  {
    std::lock_guard lock(mutex_);
    snapshot = entries_;
  }
  for (const Entry& entry : snapshot) {
    {
      // Skip a handler dropped by an earlier handler of this round.
      std::lock_guard lock(mutex_);
      if (std::none_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == entry.id; })) continue;
    }
    (*entry.handler)(pid);
  }
  std::lock_guard lock(dispatchThreadMutex_);
  dispatchThread_ = previous;
}

}  // namespace zorel::platform
