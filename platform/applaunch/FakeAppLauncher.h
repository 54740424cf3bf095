// AppLauncher for tests: knows the applications it is given, records what
// was launched and fails launches as told.
// Thread-safe.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "platform/applaunch/AppLauncher.h"

namespace zorel::platform {

class FakeAppLauncher final : public AppLauncher {
 public:
  void install(std::string identity, InstalledApp app) {
    std::lock_guard lock(mutex_);
    apps_[std::move(identity)] = std::move(app);
  }
  void failLaunchesWith(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
  }
  std::vector<InstalledApp> launched() const {
    std::lock_guard lock(mutex_);
    return launched_;
  }

  std::optional<InstalledApp> find(std::string_view identity) override {
    std::lock_guard lock(mutex_);
    auto it = apps_.find(std::string(identity));
    if (it == apps_.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> launch(const InstalledApp& app) override {
    std::lock_guard lock(mutex_);
    if (error_) return error_;
    launched_.push_back(app);
    return std::nullopt;
  }

 private:
  mutable std::mutex mutex_;  // guards everything below
  std::map<std::string, InstalledApp> apps_;
  std::vector<InstalledApp> launched_;
  std::optional<std::string> error_;
};

}  // namespace zorel::platform
