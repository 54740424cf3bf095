// A value that views observe: reading gives the current value, and every
// assignment tells each subscriber the new value (also when it equals the old
// one, as observers of published properties expect).
//
//   Published<bool> connected{true};
//   auto id = connected.subscribe([](const bool& v) { ... });
//   connected = false;             // the subscriber runs now, on this thread
//   connected.unsubscribe(id);
//
// Main-thread-only, like the services that own one: subscribers run
// synchronously inside the assignment; a subscriber may (un)subscribe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace zorel {

template <class T>
class Published {
 public:
  using Observer = std::function<void(const T&)>;
  using SubscriptionId = std::uint64_t;

  Published() = default;
  explicit Published(T initial) : value_(std::move(initial)) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  const T& get() const { return value_; }
  operator const T&() const { return value_; }  // NOLINT: reads like the value

  Published& operator=(T value) {
    set(std::move(value));
    return *this;
  }

  void set(T value) {
    value_ = std::move(value);
    // Copy the list so a subscriber may unsubscribe itself while being called.
    const auto observers = observers_;
    for (const auto& [id, observer] : observers) (*observer)(value_);
  }

  SubscriptionId subscribe(Observer observer) {
    const SubscriptionId id = nextId_++;
    observers_.emplace_back(id, std::make_shared<Observer>(std::move(observer)));
    return id;
  }

  void unsubscribe(SubscriptionId id) {
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
  }

 private:
  T value_{};
  std::vector<std::pair<SubscriptionId, std::shared_ptr<Observer>>> observers_;
  SubscriptionId nextId_ = 1;
};

}  // namespace zorel
