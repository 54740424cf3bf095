// Accessibility trust for tests: the test sets the facts; requestTrust()
// counts calls and grants trust when told to. Thread-safe.
#pragma once

#include <mutex>

#include "platform/accessibility/AccessibilityTrust.h"

namespace zorel::platform {

class FakeAccessibilityTrust final : public AccessibilityTrust {
 public:
  void setTrusted(bool trusted) {
    std::lock_guard lock(mutex_);
    facts_ = trusted ? AccessibilityTrustFacts{true, true, true, false} : AccessibilityTrustFacts{};
  }
  void setFacts(AccessibilityTrustFacts facts) {
    std::lock_guard lock(mutex_);
    facts_ = facts;
  }
  // requestTrust() makes the process trusted.
  void setRequestGrants(bool grants) {
    std::lock_guard lock(mutex_);
    requestGrants_ = grants;
  }

  AccessibilityTrustFacts facts() override {
    std::lock_guard lock(mutex_);
    ++checks_;
    return facts_;
  }
  bool requestTrust() override {
    std::lock_guard lock(mutex_);
    ++requests_;
    if (requestGrants_) facts_ = AccessibilityTrustFacts{true, true, true, false};
    return facts_.isTrusted();
  }

  int checks() const {
    std::lock_guard lock(mutex_);
    return checks_;
  }
  int requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  mutable std::mutex mutex_;  // guards everything below
  AccessibilityTrustFacts facts_;
  bool requestGrants_ = false;
  int checks_ = 0;
  int requests_ = 0;
};

}  // namespace zorel::platform
