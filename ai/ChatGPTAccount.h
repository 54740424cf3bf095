// The ChatGPT-plan account as the settings store sees it: whether the user is
// signed in (the plan counts as configured only then) and the model the plan
// uses. The account subsystem provides the shared instance.
//
// Main-thread-only.
#pragma once

#include <string>

namespace zorel {

class ChatGPTAccount {
 public:
  enum class Status { signedOut, signedIn };

  virtual ~ChatGPTAccount() = default;
  virtual Status status() const = 0;
  // The model identifier used when the plan is the selected provider.
  virtual std::string model() const = 0;
};

}  // namespace zorel
