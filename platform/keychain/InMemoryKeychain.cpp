#include "platform/keychain/InMemoryKeychain.h"

namespace zorel::platform {

std::int32_t InMemoryKeychain::gate(Operation op) {
  ++calls_[op];
  if (locked_) return KeychainStatus::interactionNotAllowed;
  auto it = failures_.find(op);
  return it == failures_.end() ? KeychainStatus::success : it->second;
}

KeychainItems::ReadResult InMemoryKeychain::read(const std::string& account) {
  std::lock_guard lock(mutex_);
  if (auto s = gate(Operation::read); s != KeychainStatus::success) return {s, std::nullopt};
  auto it = items_.find(account);
  if (it == items_.end()) return {KeychainStatus::itemNotFound, std::nullopt};
  return {KeychainStatus::success, it->second};
}

std::int32_t InMemoryKeychain::update(const std::string& account, const KeychainBytes& data) {
  std::lock_guard lock(mutex_);
  if (auto s = gate(Operation::update); s != KeychainStatus::success) return s;
  auto it = items_.find(account);
  if (it == items_.end()) return KeychainStatus::itemNotFound;
  it->second = data;
  return KeychainStatus::success;
}

std::int32_t InMemoryKeychain::add(const std::string& account, const KeychainBytes& data) {
  std::lock_guard lock(mutex_);
  if (auto s = gate(Operation::add); s != KeychainStatus::success) return s;
  if (items_.count(account)) return KeychainStatus::duplicateItem;
  items_[account] = data;
  return KeychainStatus::success;
}

std::int32_t InMemoryKeychain::remove(const std::string& account) {
  std::lock_guard lock(mutex_);
  if (auto s = gate(Operation::remove); s != KeychainStatus::success) return s;
  return items_.erase(account) ? KeychainStatus::success : KeychainStatus::itemNotFound;
}

void InMemoryKeychain::setLocked(bool locked) {
  std::lock_guard lock(mutex_);
  locked_ = locked;
}

void InMemoryKeychain::setFailure(Operation op, std::int32_t status) {
  std::lock_guard lock(mutex_);
  if (status == KeychainStatus::success) failures_.erase(op);
  else failures_[op] = status;
}

void InMemoryKeychain::put(const std::string& account, const std::string& text) {
  std::lock_guard lock(mutex_);
  items_[account] = KeychainBytes(text.begin(), text.end());
}

std::optional<std::string> InMemoryKeychain::peek(const std::string& account) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find(account);
  if (it == items_.end()) return std::nullopt;
  return std::string(it->second.begin(), it->second.end());
}

int InMemoryKeychain::calls(Operation op) const {
  std::lock_guard lock(mutex_);
  auto it = calls_.find(op);
  return it == calls_.end() ? 0 : it->second;
}

}  // namespace zorel::platform
