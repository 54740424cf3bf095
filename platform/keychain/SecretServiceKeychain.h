// Secret store over the desktop's Secret Service (through qtkeychain): items
// are stored under one fixed service name, so an item another application
// keeps under the same account name is never read or changed. qtkeychain's
// plain-file fallback is switched off: with no Secret Service reachable every
// operation fails with notAvailable and nothing is stored.
//
// The jobs run on the Qt main thread's event loop (qtkeychain's own job queue
// lives there); a caller on another thread waits for the answer at most
// `timeout`, then gets timedOut. Called on the main thread, an operation runs
// a local event loop until the answer arrives (avoid: it blocks the caller).
//
// Needs a QCoreApplication. Thread-safe.
#pragma once

#include "platform/keychain/KeychainItems.h"

#include <chrono>
#include <string>

namespace zorel::platform {

class SecretServiceKeychain final : public KeychainItems {
 public:
  static constexpr std::string_view kApplicationService = "com.tolqa.zorel2";

  explicit SecretServiceKeychain(std::string service = std::string(kApplicationService),
                                 std::chrono::milliseconds timeout = std::chrono::seconds(30));

  ReadResult read(const std::string& account) override;
  std::int32_t update(const std::string& account, const KeychainBytes& data) override;
  std::int32_t add(const std::string& account, const KeychainBytes& data) override;
  std::int32_t remove(const std::string& account) override;

 private:
  std::string service_;
  std::chrono::milliseconds timeout_;
};

}  // namespace zorel::platform
