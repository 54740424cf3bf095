// RunningApplications for tests: the test adds and ends processes. Thread-safe.
#pragma once

#include <map>
#include <mutex>

#include "platform/frontapp/RunningApplications.h"

namespace zorel::platform {

class FakeRunningApplications final : public RunningApplications {
 public:
  void add(RunningApplication app) {
    std::lock_guard lock(mutex_);
    apps_[app.pid] = std::move(app);
  }
  void add(ProcessId pid, std::optional<std::string> identity, std::optional<std::string> name = std::nullopt) {
    add(RunningApplication{pid, std::move(identity), std::move(name)});
  }
  void end(ProcessId pid) {
    std::lock_guard lock(mutex_);
    apps_.erase(pid);
  }

  bool isAlive(ProcessId pid) override {
    std::lock_guard lock(mutex_);
    return apps_.contains(pid);
  }
  std::optional<RunningApplication> application(ProcessId pid) override {
    std::lock_guard lock(mutex_);
    auto it = apps_.find(pid);
    if (it == apps_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::mutex mutex_;  // guards apps_
  std::map<ProcessId, RunningApplication> apps_;
};

}  // namespace zorel::platform
