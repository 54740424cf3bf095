// Secret store held in memory, for tests. It can be locked (every operation
// then answers interactionNotAllowed) or told to fail one kind of operation
// with a given status, and it counts the calls it served.
//
// Thread-safe.
#pragma once

#include "platform/keychain/KeychainItems.h"

#include <map>
#include <mutex>

namespace zorel::platform {

class InMemoryKeychain final : public KeychainItems {
 public:
  enum class Operation { read, update, add, remove };

  ReadResult read(const std::string& account) override;
  std::int32_t update(const std::string& account, const KeychainBytes& data) override;
  std::int32_t add(const std::string& account, const KeychainBytes& data) override;
  std::int32_t remove(const std::string& account) override;

  void setLocked(bool locked);
  // Every later call of `op` answers `status` (0 clears the failure).
  void setFailure(Operation op, std::int32_t status);

  // Direct access for test set-up and checks (not counted).
  void put(const std::string& account, const std::string& text);
  std::optional<std::string> peek(const std::string& account) const;
  int calls(Operation op) const;

 private:
  std::int32_t gate(Operation op);  // requires mutex_

  mutable std::mutex mutex_;  // guards every field below
  std::map<std::string, KeychainBytes> items_;
  std::map<Operation, std::int32_t> failures_;
  std::map<Operation, int> calls_;
  bool locked_ = false;
};

}  // namespace zorel::platform
