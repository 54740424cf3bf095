// KeySender for tests: records every posted event; the test sets the
// modifier state and the time since the last user input. Thread-safe.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/keys/KeySender.h"

namespace zorel::platform {

class FakeKeySender final : public KeySender {
 public:
  bool post(SyntheticKey key, bool down) override {
    std::lock_guard hold(mutex_);
    if (failing_) return false;
    events_.push_back(std::string(name(key)) + (down ? "-down" : "-up"));
    return true;
  }
  bool modifiersHeld() override {
    std::lock_guard hold(mutex_);
    return modifiers_ || hardware_;
  }
  bool hardwareModifiersHeld() override {
    std::lock_guard hold(mutex_);
    return hardware_;
  }
  std::optional<double> secondsSinceUserInput() override {
    std::lock_guard hold(mutex_);
    return sinceInput_;
  }

  void setModifiersHeld(bool held) { std::lock_guard hold(mutex_); modifiers_ = held; }
  void setHardwareModifiersHeld(bool held) { std::lock_guard hold(mutex_); hardware_ = held; }
  void setSecondsSinceUserInput(std::optional<double> s) { std::lock_guard hold(mutex_); sinceInput_ = s; }
  void setFailing(bool failing) { std::lock_guard hold(mutex_); failing_ = failing; }
  std::vector<std::string> events() const { std::lock_guard hold(mutex_); return events_; }

  static const char* name(SyntheticKey key) {
    switch (key) {
      case SyntheticKey::control: return "control";
      case SyntheticKey::shift: return "shift";
      case SyntheticKey::v: return "v";
      case SyntheticKey::returnKey: return "return";
    }
    return "?";
  }

 private:
  mutable std::mutex mutex_;  // guards everything below
  std::vector<std::string> events_;
  bool modifiers_ = false;
  bool hardware_ = false;
  bool failing_ = false;
  std::optional<double> sinceInput_;
};

}  // namespace zorel::platform
