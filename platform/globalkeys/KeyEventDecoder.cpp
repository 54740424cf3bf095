#include "platform/globalkeys/KeyEventDecoder.h"

#include "platform/globalkeys/KeyCodeMap.h"
#include "runtime/Runtime.h"

#include <mutex>
#include <vector>

namespace zorel::platform {

std::uint64_t KeyEventDecoder::flags() const {
  std::uint64_t f = 0;
  for (const auto& [code, count] : held_) {
    if (count <= 0) continue;
    if (auto bits = modifierFlagsOfEvdevKey(code)) f |= *bits;
  }
  return f;
}

std::optional<GlobalKeyEvent> KeyEventDecoder::decode(std::uint16_t code, bool pressed, double uptime) {
  const bool isModifier = modifierFlagsOfEvdevKey(code).has_value();
  if (isModifier) {
    int& count = held_[code];
    if (pressed) {
      ++count;
    } else if (count > 0) {
      --count;
    } else {
      return std::nullopt;  // a release of a key pressed before we started
    }
    if (count == 0) held_.erase(code);
    return GlobalKeyEvent{GlobalKeyEvent::Type::flagsChanged, macKeyCodeFromEvdev(code), flags(), uptime};
  }
  if (!pressed) return std::nullopt;
  return GlobalKeyEvent{GlobalKeyEvent::Type::keyDown, macKeyCodeFromEvdev(code), flags(), uptime};
}

void KeyEventDecoder::release(std::uint16_t code) {
  auto it = held_.find(code);
  if (it != held_.end() && --it->second <= 0) held_.erase(it);
}

struct GlobalKeysDispatcher::Shared {
  mutable std::mutex mutex;  // guards handlers and nextId
  std::map<std::uint64_t, std::shared_ptr<GlobalKeys::Handler>> handlers;
  std::uint64_t nextId = 1;
};

namespace {
class DispatcherSubscription : public GlobalKeys::Subscription {
 public:
  DispatcherSubscription(std::weak_ptr<void> shared, std::function<void()> remove)
      : shared_(std::move(shared)), remove_(std::move(remove)) {}
  ~DispatcherSubscription() override {
    if (shared_.lock()) remove_();
  }

 private:
  std::weak_ptr<void> shared_;
  std::function<void()> remove_;
};
}  // namespace

GlobalKeysDispatcher::GlobalKeysDispatcher() : shared_(std::make_shared<Shared>()) {}

std::unique_ptr<GlobalKeys::Subscription> GlobalKeysDispatcher::add(GlobalKeys::Handler handler) {
  std::lock_guard lock(shared_->mutex);
  const auto id = shared_->nextId++;
  shared_->handlers[id] = std::make_shared<GlobalKeys::Handler>(std::move(handler));
  std::weak_ptr<Shared> weak = shared_;
  return std::make_unique<DispatcherSubscription>(std::weak_ptr<void>(shared_), [weak, id] {
    if (auto s = weak.lock()) {
      std::lock_guard lock(s->mutex);
      s->handlers.erase(id);
    }
  });
}

bool GlobalKeysDispatcher::hasSubscribers() const {
  std::lock_guard lock(shared_->mutex);
  return !shared_->handlers.empty();
}

void GlobalKeysDispatcher::deliver(const GlobalKeyEvent& event) {
  std::vector<std::uint64_t> ids;
  {
    std::lock_guard lock(shared_->mutex);
    for (const auto& [id, h] : shared_->handlers) ids.push_back(id);
  }
  if (ids.empty()) return;
  std::weak_ptr<Shared> weak = shared_;
  runtime::mainExecutor()->post([weak, ids, event] {
    for (auto id : ids) {
      std::shared_ptr<GlobalKeys::Handler> handler;
      if (auto s = weak.lock()) {
        std::lock_guard lock(s->mutex);
        auto it = s->handlers.find(id);
        if (it != s->handlers.end()) handler = it->second;
      }
      // A subscription ended before this job ran gets nothing.
      if (handler) (*handler)(event);
    }
  });
}

}  // namespace zorel::platform
