// User defaults held in memory only: the fake for tests, and the store a
// caller gets when no backing file is wanted.
//
// Thread-safe.
#pragma once

#include "platform/defaults/UserDefaults.h"

#include <map>
#include <mutex>

namespace zorel::platform {

class InMemoryUserDefaults final : public UserDefaults {
 public:
  InMemoryUserDefaults() = default;

  std::optional<DefaultsValue> object(std::string_view key) const override;
  std::vector<std::string> keys() const override;

  // Every stored entry, for assertions.
  DefaultsDictionary snapshot() const;

 protected:
  void doSet(std::string_view key, DefaultsValue value) override;
  void doRemove(std::string_view key) override;

 private:
  mutable std::mutex mutex_;  // guards values_
  std::map<std::string, DefaultsValue, std::less<>> values_;
};

}  // namespace zorel::platform
