// One AI key, kept in the secret store and mirrored in memory so the main
// thread never waits on the store. The key is loaded in the background; a key
// an older version left in plain text in the user defaults moves into the
// secret store on the first load and is then removed from the defaults. When
// the store refuses a read or a write, `persistenceError()` carries the text to
// show, and a key saved in that state stays usable for this run only (in
// memory; never written to a file or to the defaults).
//
//   APIKeyStore& keys = settings.apiKeyStore();
//   keys.onChange = [&] { refreshView(); };
//   keys.loadIfNeeded();
//   keys.save("sk-...");            // "" deletes the key
//
// Main-thread-only (create, use and destroy on the main thread). Storage calls
// run in submission order on the store's own serial queue
// ("com.zorel.credentials"); their results come back as main-actor jobs that
// do nothing once the store is gone. A generation counter lets the latest save
// win over a load or an older save that finishes later.
#pragma once

#include "runtime/Executor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zorel::platform {
class UserDefaults;
}

namespace zorel {

class KeychainHelper;

class APIKeyStore {
 public:
  // How the key is read, written and deleted. Each callback runs on the
  // store's queue and throws on failure (any exception).
  struct Storage {
    std::function<std::optional<std::string>()> read;
    std::function<void(const std::string&)> write;
    std::function<void()> remove;

    // The secret store's item of one account.
    static Storage keychainAccount(std::shared_ptr<const KeychainHelper> keychain,
                                   std::string account);
  };

  static constexpr std::string_view kQueueLabel = "com.zorel.credentials";
  static constexpr std::string_view kLoadFailedText =
      "Couldn\u2019t unlock the saved API key. Unlock your Keychain and try again.";
  static constexpr std::string_view kSaveFailedText =
      "This API key is available for this session, but couldn\u2019t be saved securely. Unlock "
      "your Keychain and save it again.";
  static constexpr std::string_view kDeleteFailedText =
      "Couldn\u2019t remove the saved API key from Keychain. Unlock your Keychain and clear it "
      "again.";

  // `queueTarget`: where the serial queue runs its jobs (the background pool
  // when null). `mainExecutor`: where results come back (the main actor when null).
  APIKeyStore(Storage storage, platform::UserDefaults& defaults, std::string legacyKey,
              std::shared_ptr<runtime::Executor> queueTarget = nullptr,
              std::shared_ptr<runtime::Executor> mainExecutor = nullptr);
  ~APIKeyStore();
  APIKeyStore(const APIKeyStore&) = delete;
  APIKeyStore& operator=(const APIKeyStore&) = delete;

  // Starts the one background load; nothing while a value is held, a load is
  // in flight or a persistence error stands.
  void loadIfNeeded();
  // Replaces the key in memory at once and persists it in the background; an
  // empty text deletes it.
  void save(const std::string& newValue);
  // Saves the held value again, or clears the error and loads again.
  void retry();

  const std::optional<std::string>& value() const { return value_; }
  bool isLoading() const { return isLoading_; }
  const std::optional<std::string>& persistenceError() const { return persistenceError_; }
  std::int64_t generation() const { return generation_; }
  const std::string& legacyKey() const { return legacyKey_; }

  // Called on the main thread after every change of value or error.
  std::function<void()> onChange;

 private:
  void changed();

  Storage storage_;
  platform::UserDefaults& defaults_;
  std::string legacyKey_;
  std::shared_ptr<runtime::Executor> queue_;
  std::shared_ptr<runtime::Executor> main_;
  std::int64_t generation_ = 0;
  std::optional<std::string> value_;
  bool isLoading_ = false;
  std::optional<std::string> persistenceError_;
  // Background completions hold this weakly: a store that is gone ignores them.
  std::shared_ptr<APIKeyStore*> self_;
};

// The pending one-time copy of the main key into the custom-server key, for
// users who used the custom server before it had a key of its own.
//
// Thread-safe: `pending` is read and changed under the lock (the custom
// store's queue and the main thread both settle it).
class SharedKeyCopy {
 public:
  static constexpr std::string_view kPending = "pending";
  static constexpr std::string_view kSettled = "settled";

  SharedKeyCopy(bool pending, std::function<void()> onSettle);

  // Decides the state from the defaults (see the settings store):
  // under tests settled with no effect; else the stored "pending"/"settled";
  // else pending exactly when the selected provider is "custom", recorded.
  static std::shared_ptr<SharedKeyCopy> fromDefaults(platform::UserDefaults& defaults, bool underTests);

  bool isPending() const;
  // Marks the copy done; runs onSettle once, when it was pending.
  void settle();

 private:
  mutable std::mutex lock_;  // guards pending_
  bool pending_;
  std::function<void()> onSettle_;
};

}  // namespace zorel
