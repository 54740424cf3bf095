// The user defaults: a typed key-value store of the user's settings and small
// records, one store per suite ("zorel" is the application's standard suite).
//
//   auto& d = ...;                        // a JsonFileUserDefaults or InMemoryUserDefaults
//   d.set("EnableSoundEffects", true);
//   bool on = d.boolOr("EnableSoundEffects", true);   // a wrong-typed value gives the default
//
// Values keep their kind (see DefaultsValue); the typed getters return a value
// only when the stored one is of that kind, so callers apply their own default.
//
// Observers are told the key after every change (set or remove, also when the
// new value equals the old one), on the thread that made the change, after the
// store's lock is released; an observer may read or write the store.
//
// Thread-safe: any thread may read and write; writes by one thread are seen by
// every later read.
#pragma once

#include "platform/defaults/DefaultsValue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorel::platform {

class UserDefaults {
 public:
  using ObserverId = std::uint64_t;
  // key: the changed key.
  using Observer = std::function<void(const std::string& key)>;

  virtual ~UserDefaults() = default;

  // The stored value, or none when the key is absent.
  virtual std::optional<DefaultsValue> object(std::string_view key) const = 0;
  // Stores the value (replacing any value of any kind) and notifies observers.
  void set(std::string_view key, DefaultsValue value);
  // Removes the key (nothing when absent, but observers are still told).
  void remove(std::string_view key);
  // Every stored key, sorted.
  virtual std::vector<std::string> keys() const = 0;
  // Re-reads what other processes wrote to the same suite; a no-op for stores
  // with no backing file. Returns false when the backing store could not be read.
  virtual bool synchronize() { return true; }
  // The text of the last failure to persist a change, none when the last save
  // succeeded. A failed save keeps the value in memory for this run.
  virtual std::optional<std::string> lastPersistenceError() const { return std::nullopt; }

  bool contains(std::string_view key) const { return object(key).has_value(); }

  // Typed reads: none when absent or of another kind.
  std::optional<bool> boolValue(std::string_view key) const;
  std::optional<std::int64_t> integerValue(std::string_view key) const;
  std::optional<double> doubleValue(std::string_view key) const;
  std::optional<std::string> stringValue(std::string_view key) const;
  std::optional<DefaultsData> dataValue(std::string_view key) const;
  std::optional<DefaultsDate> dateValue(std::string_view key) const;
  std::optional<DefaultsArray> arrayValue(std::string_view key) const;
  std::optional<std::vector<std::string>> stringArrayValue(std::string_view key) const;
  std::optional<DefaultsDictionary> dictionaryValue(std::string_view key) const;

  // Typed reads with a fallback for an absent or wrong-typed value.
  bool boolOr(std::string_view key, bool fallback) const {
    return boolValue(key).value_or(fallback);
  }
  std::int64_t integerOr(std::string_view key, std::int64_t fallback) const {
    return integerValue(key).value_or(fallback);
  }
  double doubleOr(std::string_view key, double fallback) const {
    return doubleValue(key).value_or(fallback);
  }
  std::string stringOr(std::string_view key, std::string_view fallback) const {
    auto s = stringValue(key);
    return s ? *s : std::string(fallback);
  }

  // Data as text (bytes taken as UTF-8 text) and text as data, for JSON records.
  std::optional<std::string> dataAsText(std::string_view key) const;
  void setData(std::string_view key, std::string_view bytes);

  ObserverId addObserver(Observer observer);
  void removeObserver(ObserverId id);

 protected:
  // Implementations store or remove under their own lock; the base class
  // notifies observers afterwards.
  virtual void doSet(std::string_view key, DefaultsValue value) = 0;
  virtual void doRemove(std::string_view key) = 0;
  void notify(const std::string& key);

 private:
  mutable std::mutex observersMutex_;  // guards observers_, nextObserverId_
  std::vector<std::pair<ObserverId, std::shared_ptr<Observer>>> observers_;
  ObserverId nextObserverId_ = 1;
};

}  // namespace zorel::platform
