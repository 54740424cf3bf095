// Launch at login: whether the desktop session starts the application when the
// user logs in. setEnabled throws LaunchAtLoginError (with a readable text)
// when the registration cannot be changed; the previous registration stays.
//
// Implementations: XdgAutostart (a .desktop entry in the XDG autostart
// folder) and InMemoryLaunchAtLogin (tests).
//
// Thread-compatible: call from one thread (the main thread) at a time.
#pragma once

#include <stdexcept>
#include <string>

namespace zorel::platform {

class LaunchAtLoginError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LaunchAtLogin {
 public:
  virtual ~LaunchAtLogin() = default;
  virtual bool isEnabled() const = 0;
  virtual void setEnabled(bool enabled) = 0;
};

class InMemoryLaunchAtLogin final : public LaunchAtLogin {
 public:
  bool isEnabled() const override { return enabled_; }
  void setEnabled(bool enabled) override {
    ++calls_;
    if (!failure_.empty()) throw LaunchAtLoginError(failure_);
    enabled_ = enabled;
  }
  // Non-empty: every later setEnabled throws with this text.
  void setFailure(std::string text) { failure_ = std::move(text); }
  int calls() const { return calls_; }

 private:
  bool enabled_ = false;
  int calls_ = 0;
  std::string failure_;
};

}  // namespace zorel::platform
