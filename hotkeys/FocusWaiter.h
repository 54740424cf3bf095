// Waits a short, bounded time for a process to become the front application
// before the finished text is typed into it: it answers at once when the
// process already is in front, else races an activation notice against
// polling and a deadline. Waiting never fails: at the deadline the caller
// goes on anyway. Where the front application cannot be told (no X11 active
// window, e.g. under Wayland) the answer comes at once as "not in front", so
// the caller never waits for nothing.
//
//   bool focused = co_await waiter.waitForActivation(target, "Firefox");
//
// Main-thread only.
#pragma once

#include "platform/frontapp/FrontApplication.h"
#include "runtime/Task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorel {

struct FocusWaiterConfig {
  double maxWaitTime = 0.22;   // seconds, the whole wait from its start
  double pollInterval = 0.01;  // seconds between two looks while polling
  double minimumWait = 0.01;   // seconds after the first look fails
};

class FocusWaiter {
 public:
  FocusWaiter(FocusWaiterConfig config, std::shared_ptr<platform::FrontApplication> front,
              std::function<bool()> canTellFront = {});

  runtime::Task<bool> waitForActivation(std::int32_t targetPID, std::optional<std::string> targetName);
  // True when the source reports the target activated; false when cancelled.
  runtime::Task<bool> waitForActivationNotification(std::int32_t targetPID);

  const std::vector<std::string>& logLines() const { return logLines_; }

 private:
  bool isFront(std::int32_t pid) const;
  void log(const std::string& line);

  FocusWaiterConfig config_;
  std::shared_ptr<platform::FrontApplication> front_;
  std::function<bool()> canTellFront_;
  std::vector<std::string> logLines_;
  const std::string logSource_ = "FocusWaiter";
};

}  // namespace zorel
