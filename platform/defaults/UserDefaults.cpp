#include "platform/defaults/UserDefaults.h"

#include <algorithm>

namespace zorel::platform {

void UserDefaults::set(std::string_view key, DefaultsValue value) {
  doSet(key, std::move(value));
  notify(std::string(key));
}

void UserDefaults::remove(std::string_view key) {
  doRemove(key);
  notify(std::string(key));
}

std::optional<bool> UserDefaults::boolValue(std::string_view key) const {
  auto v = object(key);
  return v ? v->asBool() : std::nullopt;
}

std::optional<std::int64_t> UserDefaults::integerValue(std::string_view key) const {
  auto v = object(key);
  return v ? v->asInteger() : std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(std::string_view key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  if (auto d = v->asDouble()) return d;
  // An integer is a number too; reading it as a double loses nothing that matters.
  if (auto i = v->asInteger()) return static_cast<double>(*i);
  return std::nullopt;
}

std::optional<std::string> UserDefaults::stringValue(std::string_view key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  if (const auto* s = v->asString()) return *s;
  return std::nullopt;
}

std::optional<DefaultsData> UserDefaults::dataValue(std::string_view key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  if (const auto* d = v->asData()) return *d;
  return std::nullopt;
}

std::optional<DefaultsDate> UserDefaults::dateValue(std::string_view key) const {
  auto v = object(key);
  return v ? v->asDate() : std::nullopt;
}

std::optional<DefaultsArray> UserDefaults::arrayValue(std::string_view key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  if (const auto* a = v->asArray()) return *a;
  return std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::stringArrayValue(std::string_view key) const {
  auto v = object(key);
  return v ? v->asStringArray() : std::nullopt;
}

std::optional<DefaultsDictionary> UserDefaults::dictionaryValue(std::string_view key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  if (const auto* d = v->asDictionary()) return *d;
  return std::nullopt;
}

std::optional<std::string> UserDefaults::dataAsText(std::string_view key) const {
  auto d = dataValue(key);
  if (!d) return std::nullopt;
  return std::string(d->begin(), d->end());
}

void UserDefaults::setData(std::string_view key, std::string_view bytes) {
  set(key, DefaultsValue(DefaultsData(bytes.begin(), bytes.end())));
}

UserDefaults::ObserverId UserDefaults::addObserver(Observer observer) {
  std::lock_guard lock(observersMutex_);
  ObserverId id = nextObserverId_++;
  observers_.emplace_back(id, std::make_shared<Observer>(std::move(observer)));
  return id;
}

void UserDefaults::removeObserver(ObserverId id) {
  std::lock_guard lock(observersMutex_);
  std::erase_if(observers_, [id](const auto& e) { return e.first == id; });
}

void UserDefaults::notify(const std::string& key) {
  std::vector<std::shared_ptr<Observer>> current;
  {
    std::lock_guard lock(observersMutex_);
    current.reserve(observers_.size());
    for (const auto& [id, obs] : observers_) current.push_back(obs);
  }
  for (const auto& obs : current) (*obs)(key);
}

}  // namespace zorel::platform
