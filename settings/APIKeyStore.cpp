#include "settings/APIKeyStore.h"

#include "settings/KeychainHelper.h"
#include "platform/defaults/UserDefaults.h"
#include "runtime/Runtime.h"
#include "runtime/SerialExecutor.h"

#include <exception>

namespace zorel {

APIKeyStore::Storage APIKeyStore::Storage::keychainAccount(
    std::shared_ptr<const KeychainHelper> keychain, std::string account) {
  Storage s;
  s.read = [keychain, account] { return keychain->read(account); };
  s.write = [keychain, account](const std::string& text) { keychain->save(account, text); };
  s.remove = [keychain, account] { keychain->remove(account); };
  return s;
}

APIKeyStore::APIKeyStore(Storage storage, platform::UserDefaults& defaults, std::string legacyKey,
                         std::shared_ptr<runtime::Executor> queueTarget,
                         std::shared_ptr<runtime::Executor> mainExecutor)
    : storage_(std::move(storage)),
      defaults_(defaults),
      legacyKey_(std::move(legacyKey)),
      queue_(std::make_shared<runtime::SerialExecutor>(
          queueTarget ? std::move(queueTarget) : runtime::backgroundExecutor(),
          std::string(kQueueLabel))),
      main_(std::move(mainExecutor)),
      self_(std::make_shared<APIKeyStore*>(this)) {}

APIKeyStore::~APIKeyStore() = default;

void APIKeyStore::changed() {
  if (onChange) onChange();
}

void APIKeyStore::loadIfNeeded() {
  if (value_ || isLoading_ || persistenceError_) return;
  isLoading_ = true;
  const std::int64_t gen = generation_;
  const std::string legacy = defaults_.stringOr(legacyKey_, "");
  std::weak_ptr<APIKeyStore*> weak = self_;
  auto main = main_ ? main_ : runtime::mainExecutor();
  queue_->post([storage = storage_, legacy, gen, weak, main] {
    std::optional<std::string> outcome;  // none: failure
    try {
      auto stored = storage.read();
      if (stored) {
        outcome = std::move(stored);
      } else if (!legacy.empty()) {
        storage.write(legacy);
        outcome = legacy;
      } else {
        outcome = std::string();
      }
    } catch (const std::exception&) {
      outcome.reset();
    }
    main->post([weak, gen, outcome = std::move(outcome)]() mutable {
      auto self = weak.lock();
      if (!self) return;
      APIKeyStore& store = **self;
      if (store.generation_ != gen) return;  // a save came in meanwhile
      store.isLoading_ = false;
      if (!outcome) {
        store.persistenceError_ = std::string(kLoadFailedText);
      } else {
        store.value_ = std::move(*outcome);
        store.defaults_.remove(store.legacyKey_);
        store.persistenceError_.reset();
      }
      store.changed();
    });
  });
}

void APIKeyStore::save(const std::string& newValue) {
  const std::int64_t gen = ++generation_;
  value_ = newValue;
  isLoading_ = false;
  persistenceError_.reset();
  const bool deleting = newValue.empty();
  if (deleting) defaults_.remove(legacyKey_);
  changed();
  std::weak_ptr<APIKeyStore*> weak = self_;
  auto main = main_ ? main_ : runtime::mainExecutor();
  queue_->post([storage = storage_, newValue, deleting, gen, weak, main] {
    bool ok = true;
    try {
      if (deleting) storage.remove();
      else storage.write(newValue);
    } catch (const std::exception&) {
      ok = false;
    }
    main->post([weak, gen, ok, deleting] {
      auto self = weak.lock();
      if (!self) return;
      APIKeyStore& store = **self;
      if (store.generation_ != gen) return;  // a newer save owns the outcome
      if (!ok) {
        store.persistenceError_ = std::string(deleting ? kDeleteFailedText : kSaveFailedText);
      } else {
        store.persistenceError_.reset();
        store.defaults_.remove(store.legacyKey_);
      }
      store.changed();
    });
  });
}

void APIKeyStore::retry() {
  if (value_) {
    save(*value_);
    return;
  }
  persistenceError_.reset();
  loadIfNeeded();
}

SharedKeyCopy::SharedKeyCopy(bool pending, std::function<void()> onSettle)
    : pending_(pending), onSettle_(std::move(onSettle)) {}

std::shared_ptr<SharedKeyCopy> SharedKeyCopy::fromDefaults(platform::UserDefaults& defaults,
                                                           bool underTests) {
  if (underTests) return std::make_shared<SharedKeyCopy>(false, [] {});
  constexpr std::string_view key = "CustomAIProviderAPIKeyCopy";
  bool pending;
  if (auto stored = defaults.stringValue(key)) {
    pending = *stored == kPending;
  } else {
    pending = defaults.stringValue("SelectedAIProvider") == std::optional<std::string>("custom");
    defaults.set(key, std::string(pending ? kPending : kSettled));
  }
  platform::UserDefaults* d = &defaults;
  return std::make_shared<SharedKeyCopy>(
      pending, [d, key] { d->set(key, std::string(kSettled)); });
}

bool SharedKeyCopy::isPending() const {
  std::lock_guard lock(lock_);
  return pending_;
}

void SharedKeyCopy::settle() {
  bool was;
  {
    std::lock_guard lock(lock_);
    was = pending_;
    pending_ = false;
  }
  if (was && onSettle_) onSettle_();
}

}  // namespace zorel
