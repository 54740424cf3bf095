// The thin layer over the secret store's items used by the AI-key stores:
// generic-password items named by account ("OpenAIAPIKey"), holding the key's
// UTF-8 text. Failures throw KeychainHelper::KeychainError, whose text is what
// the user may be shown; no secret ever appears in it.
//
// Blocking: call off the main thread (the key stores use their serial queue).
// Thread-safe as far as the underlying store is.
#pragma once

#include "platform/keychain/KeychainItems.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace zorel {

class KeychainHelper {
 public:
  class KeychainError : public std::runtime_error {
   public:
    enum class Kind { saveError, readError, updateError, deleteError, dataConversionError, unexpectedData };
    KeychainError(Kind kind, std::optional<std::int32_t> status);
    Kind kind() const { return kind_; }
    // The store's status for the four status-carrying kinds.
    std::optional<std::int32_t> status() const { return status_; }

   private:
    Kind kind_;
    std::optional<std::int32_t> status_;
  };

  explicit KeychainHelper(std::shared_ptr<platform::KeychainItems> items);

  // The key, or none when no item exists.
  std::optional<std::string> read(const std::string& account) const;
  // Replaces an existing item's text (updateError with itemNotFound when none).
  void update(const std::string& account, const std::string& text) const;
  // Deletes any old item, then creates it.
  void add(const std::string& account, const std::string& text) const;
  // update, falling back to add when there is no item yet.
  void save(const std::string& account, const std::string& text) const;
  // Deletes the item; a missing item is not an error.
  void remove(const std::string& account) const;

  const std::shared_ptr<platform::KeychainItems>& items() const { return items_; }

 private:
  std::shared_ptr<platform::KeychainItems> items_;
};

}  // namespace zorel
