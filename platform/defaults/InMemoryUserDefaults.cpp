#include "platform/defaults/InMemoryUserDefaults.h"

namespace zorel::platform {

std::optional<DefaultsValue> InMemoryUserDefaults::object(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> InMemoryUserDefaults::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [k, v] : values_) out.push_back(k);
  return out;
}

DefaultsDictionary InMemoryUserDefaults::snapshot() const {
  std::lock_guard lock(mutex_);
  return DefaultsDictionary(values_.begin(), values_.end());
}

void InMemoryUserDefaults::doSet(std::string_view key, DefaultsValue value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), std::move(value));
}

void InMemoryUserDefaults::doRemove(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

}  // namespace zorel::platform
