// Workspace for tests: records what was opened and answers as told.
// Thread-safe.
#pragma once

#include <mutex>
#include <vector>

#include "platform/workspace/Workspace.h"

namespace zorel::platform {

class RecordingWorkspace final : public Workspace {
 public:
  bool openUrl(std::string_view url) override {
    std::lock_guard lock(mutex_);
    urls_.emplace_back(url);
    return succeeds_;
  }
  bool openSettingsPane(SettingsPane pane) override {
    std::lock_guard lock(mutex_);
    panes_.push_back(pane);
    return succeeds_;
  }

  void setSucceeds(bool succeeds) {
    std::lock_guard lock(mutex_);
    succeeds_ = succeeds;
  }
  std::vector<std::string> urls() const {
    std::lock_guard lock(mutex_);
    return urls_;
  }
  std::vector<SettingsPane> panes() const {
    std::lock_guard lock(mutex_);
    return panes_;
  }

 private:
  mutable std::mutex mutex_;  // guards everything below
  std::vector<std::string> urls_;
  std::vector<SettingsPane> panes_;
  bool succeeds_ = true;
};

}  // namespace zorel::platform
