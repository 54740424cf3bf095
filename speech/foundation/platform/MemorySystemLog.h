#pragma once
// In-memory SystemLog for tests: keeps every entry. Thread-safe.

#include "speech/foundation/platform/SystemLog.h"

#include <mutex>
#include <string>
#include <vector>

namespace brannowick {

class MemorySystemLog : public SystemLog {
 public:
  struct Entry {
    std::string subsystem;
    std::string category;
    SystemLogType type;
    std::string message;
  };

  bool isEnabled(SystemLogType) const override { return true; }
  void write(const std::string& subsystem, const std::string& category, SystemLogType type,
             const std::string& message) override {
    std::lock_guard lock(mutex_);
    entries_.push_back({subsystem, category, type, message});
  }

  std::vector<Entry> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  std::vector<std::string> messages(const std::string& category = {}) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& e : entries_)
      if (category.empty() || e.category == category) out.push_back(e.message);
    return out;
  }
  bool contains(const std::string& fragment) const {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_)
      if (e.message.find(fragment) != std::string::npos) return true;
    return false;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  mutable std::mutex mutex_;  // guards entries_
  std::vector<Entry> entries_;
};

}  // namespace brannowick
