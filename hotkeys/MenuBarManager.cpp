#include "hotkeys/MenuBarManager.h"

#include "runtime/Runtime.h"
#include "settings/SettingsStore.h"

#include <mutex>

namespace zorel {

std::shared_ptr<MenuBarManager> MenuBarManager::create(SettingsStore& settings) {
  return std::shared_ptr<MenuBarManager>(new MenuBarManager(settings));
}

MenuBarManager::MenuBarManager(SettingsStore& settings)
    : settings_(settings), aiProcessingEnabled_(settings.enableAIProcessing()) {}

MenuBarManager::~MenuBarManager() {
  // A service that is gone has ended its subscriptions with it.
  if (cancel_ && service_.lock()) cancel_();
}

void MenuBarManager::publish() {
  for (const auto& o : observers_) o();
}

void MenuBarManager::configure(const std::shared_ptr<StreamingWaitStateSource>& service) {
  aiProcessingEnabled_ = settings_.enableAIProcessing();
  publish();
  if (!service || service_.lock() == service) return;
  if (cancel_ && service_.lock()) cancel_();
  service_ = service;
  // Consecutive equal values are dropped before they reach the main actor.
  struct Last {
    std::mutex mutex;  // guards value and seen
    std::optional<StreamingDebugWaitState> value;
    bool seen = false;
  };
  auto last = std::make_shared<Last>();
  std::weak_ptr<MenuBarManager> weak = weak_from_this();
  cancel_ = service->subscribe([weak, last](std::optional<StreamingDebugWaitState> value) {
    {
      std::lock_guard lock(last->mutex);
      if (last->seen && last->value == value) return;
      last->seen = true;
      last->value = value;
    }
    runtime::mainExecutor()->post([weak, value] {
      if (auto self = weak.lock()) {
        self->waitState_ = value;
        self->publish();
      }
    });
  });
}

}  // namespace zorel
