#include "hotkeys/HotkeyCommandEventTap.h"

#include "platform/globalkeys/KeyCodeMap.h"
#include "runtime/Runtime.h"

#include <algorithm>

namespace zorel {

namespace {
constexpr std::uint64_t kCommandBit = 0x100000, kControlBit = 0x40000;
constexpr double kKeepSeconds = 2.0;
constexpr std::size_t kKeepCount = 16;
}  // namespace

HotkeyCommandEventTapCallbackToken::HotkeyCommandEventTapCallbackToken(std::function<void()> onEscape,
                                                                       std::function<void()> onPaste,
                                                                       std::function<void(double)> onChordKey) {
  state_.onEscape = std::move(onEscape);
  state_.onPasteLastTranscription = std::move(onPaste);
  state_.onChordKey = std::move(onChordKey);
}

void HotkeyCommandEventTapCallbackToken::deactivate() {
  std::lock_guard lock(mutex_);
  state_ = State{};
  state_.isActive = false;
}

void HotkeyCommandEventTapCallbackToken::setRecording(bool value) {
  std::lock_guard lock(mutex_);
  if (state_.isActive) state_.isRecording = value;
}

void HotkeyCommandEventTapCallbackToken::setWatchesChordKeys(bool value) {
  std::lock_guard lock(mutex_);
  if (state_.isActive) state_.watchesChordKeys = value;
}

bool HotkeyCommandEventTapCallbackToken::isActive() const {
  std::lock_guard lock(mutex_);
  return state_.isActive;
}

bool HotkeyCommandEventTapCallbackToken::isRecording() const {
  std::lock_guard lock(mutex_);
  return state_.isActive && state_.isRecording;
}

std::vector<HotkeyTapKeyDown> HotkeyCommandEventTapCallbackToken::recentKeyDowns(double since) const {
  std::lock_guard lock(mutex_);
  std::vector<HotkeyTapKeyDown> out;
  for (const auto& k : state_.recentKeyDowns)
    if (k.uptime >= since) out.push_back(k);
  return out;
}

bool HotkeyCommandEventTapCallbackToken::isChordExcluded(std::uint16_t keyCode) {
  return (keyCode >= 54 && keyCode <= 63) || keyCode == 179;
}

void HotkeyCommandEventTapCallbackToken::handleEvent(const platform::GlobalKeyEvent& event) {
  if (event.type != platform::GlobalKeyEvent::Type::keyDown) return;
  std::weak_ptr<HotkeyCommandEventTapCallbackToken> weak = weak_from_this();
  auto postIfActive = [weak](std::function<void()> call) {
    // Later, on the main actor, and only while the registration is live.
    runtime::mainExecutor()->post([weak, call = std::move(call)] {
      auto token = weak.lock();
      if (token && token->isActive()) call();
    });
  };
  if (event.keyCode == platform::mac_key::kEscape) {
    std::function<void()> onEscape;
    bool caught = false;
    {
      std::lock_guard lock(mutex_);
      if (state_.isActive && state_.isRecording) {
        caught = true;
        onEscape = state_.onEscape;
      }
    }
    if (caught) {
      if (onEscape) {
        runtime::mainExecutor()->post([weak, onEscape] {
          auto token = weak.lock();
          if (token && token->isRecording()) onEscape();
        });
      }
      return;
    }
  }
  if (!isChordExcluded(event.keyCode)) {
    std::function<void(double)> onChordKey;
    {
      std::lock_guard lock(mutex_);
      if (state_.isActive) {
        auto& keys = state_.recentKeyDowns;
        keys.push_back({event.uptime, event.flags});
        double newest = keys.front().uptime;
        for (const auto& k : keys) newest = std::max(newest, k.uptime);
        keys.erase(std::remove_if(keys.begin(), keys.end(),
                                  [newest](const HotkeyTapKeyDown& k) { return newest - k.uptime > kKeepSeconds; }),
                   keys.end());
        if (keys.size() > kKeepCount) keys.erase(keys.begin(), keys.end() - kKeepCount);
        if (state_.watchesChordKeys && state_.onChordKey) onChordKey = state_.onChordKey;
      }
    }
    if (onChordKey) {
      const double uptime = event.uptime;
      postIfActive([onChordKey, uptime] { onChordKey(uptime); });
    }
  }
  if (event.keyCode == platform::mac_key::kV && (event.flags & kCommandBit) && (event.flags & kControlBit)) {
    std::function<void()> onPaste;
    {
      std::lock_guard lock(mutex_);
      if (state_.isActive) onPaste = state_.onPasteLastTranscription;
    }
    if (onPaste) postIfActive(onPaste);
  }
}

HotkeyCommandEventTapCallbackRegistry& HotkeyCommandEventTapCallbackRegistry::shared() {
  static HotkeyCommandEventTapCallbackRegistry registry;
  return registry;
}

std::uint64_t HotkeyCommandEventTapCallbackRegistry::add(std::shared_ptr<HotkeyCommandEventTapCallbackToken> token) {
  std::lock_guard lock(mutex_);
  const auto id = nextRegistrationID_++;
  tokens_[id] = std::move(token);
  return id;
}

std::shared_ptr<HotkeyCommandEventTapCallbackToken> HotkeyCommandEventTapCallbackRegistry::remove(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  auto it = tokens_.find(id);
  if (it == tokens_.end()) return nullptr;
  auto token = std::move(it->second);
  tokens_.erase(it);
  return token;
}

std::shared_ptr<HotkeyCommandEventTapCallbackToken> HotkeyCommandEventTapCallbackRegistry::token(
    std::uint64_t id) const {
  if (id == 0) return nullptr;
  std::lock_guard lock(mutex_);
  auto it = tokens_.find(id);
  return it == tokens_.end() ? nullptr : it->second;
}

HotkeyCommandEventTap::HotkeyCommandEventTap(std::shared_ptr<platform::GlobalKeys> keys) : keys_(std::move(keys)) {}

HotkeyCommandEventTap::~HotkeyCommandEventTap() { unregister(); }

bool HotkeyCommandEventTap::registerCallbacks(std::function<void()> onEscape,
                                              std::function<void()> onPasteLastTranscription,
                                              std::function<void(double)> onChordKey) {
  unregister();
  auto& registry = HotkeyCommandEventTapCallbackRegistry::shared();
  auto token = std::make_shared<HotkeyCommandEventTapCallbackToken>(
      std::move(onEscape), std::move(onPasteLastTranscription), std::move(onChordKey));
  const auto id = registry.add(token);
  auto subscription = keys_ ? keys_->subscribe([id](const platform::GlobalKeyEvent& event) {
    // An event for an id no longer registered passes untouched.
    if (auto t = HotkeyCommandEventTapCallbackRegistry::shared().token(id)) t->handleEvent(event);
  })
                            : nullptr;
  if (!subscription) {
    if (auto removed = registry.remove(id)) removed->deactivate();
    return false;
  }
  subscription_ = std::move(subscription);
  registrationID_ = id;
  return true;
}

void HotkeyCommandEventTap::unregister() {
  if (registrationID_) {
    if (auto removed = HotkeyCommandEventTapCallbackRegistry::shared().remove(*registrationID_)) removed->deactivate();
    registrationID_.reset();
    if (keys_) keys_->setEscapeCapture(false);
  }
  subscription_.reset();
}

void HotkeyCommandEventTap::setRecording(bool recording) {
  if (!registrationID_) return;
  if (auto token = HotkeyCommandEventTapCallbackRegistry::shared().token(*registrationID_)) {
    token->setRecording(recording);
    if (token->isActive() && keys_) keys_->setEscapeCapture(recording);
  }
}

void HotkeyCommandEventTap::setWatchesChordKeys(bool watches) {
  if (!registrationID_) return;
  if (auto token = HotkeyCommandEventTapCallbackRegistry::shared().token(*registrationID_))
    token->setWatchesChordKeys(watches);
}

std::vector<HotkeyTapKeyDown> HotkeyCommandEventTap::recentKeyDowns(double since) const {
  if (!registrationID_) return {};
  auto token = HotkeyCommandEventTapCallbackRegistry::shared().token(*registrationID_);
  return token ? token->recentKeyDowns(since) : std::vector<HotkeyTapKeyDown>{};
}

}  // namespace zorel
