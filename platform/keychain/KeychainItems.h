// The secret store: generic-password items of this application, each named by
// an account ("OpenAIAPIKey") and holding bytes (the key's UTF-8 text).
//
// Operations return a status: 0 for success, else one of KeychainStatus. They
// may block (the store can ask the user to unlock it) and are called off the
// main thread, from a serial queue per caller.
//
// Implementations: SecretServiceKeychain (the desktop's Secret Service, e.g.
// GNOME Keyring or KWallet) and InMemoryKeychain (tests). No implementation
// ever writes a secret to a plain file, to the user defaults or to a log line.
//
// Thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorel::platform {

// Result codes of the secret store (32-bit signed).
namespace KeychainStatus {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t ioError = -36;
inline constexpr std::int32_t unimplemented = -4;
inline constexpr std::int32_t notAvailable = -25291;        // no secret store is reachable
inline constexpr std::int32_t authFailed = -25293;
inline constexpr std::int32_t duplicateItem = -25299;
inline constexpr std::int32_t itemNotFound = -25300;
inline constexpr std::int32_t interactionNotAllowed = -25308;  // locked, or access refused
inline constexpr std::int32_t timedOut = -25318;            // the store did not answer in time
}  // namespace KeychainStatus

using KeychainBytes = std::vector<std::uint8_t>;

class KeychainItems {
 public:
  struct ReadResult {
    std::int32_t status = KeychainStatus::success;
    // The item's data when status is success.
    std::optional<KeychainBytes> data;
  };

  virtual ~KeychainItems() = default;

  // success with the data; itemNotFound when there is no such item.
  virtual ReadResult read(const std::string& account) = 0;
  // Replaces the data of an existing item; itemNotFound when there is none.
  virtual std::int32_t update(const std::string& account, const KeychainBytes& data) = 0;
  // Creates the item; duplicateItem when it exists.
  virtual std::int32_t add(const std::string& account, const KeychainBytes& data) = 0;
  // Deletes the item; itemNotFound when there is none.
  virtual std::int32_t remove(const std::string& account) = 0;

  // A readable text for a status, "Unknown error" for a status it does not know.
  static std::string messageForStatus(std::int32_t status);
};

}  // namespace zorel::platform
