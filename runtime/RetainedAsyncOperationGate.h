// Keeps an abandoned operation on a shared physical resource (the pasteboard
// lane, accessibility reads of the front application, a backend session)
// registered under its key until it has really ended, so that a second
// operation for the same key never starts while the first still runs, even
// after the first caller gave up with a time-out or a cancellation. A new
// attempt for a busy key is refused at once, never queued.
//
//   auto gate = std::make_shared<RetainedAsyncOperationGate<std::string>>();
//   SettingsRow row = co_await runRetainedOperation(
//       gate, std::string("settings-sync"), 10.0,
//       [] { return SyncError::timedOut(); }, [&] { return client.fetchSettings(); });
//
// runRetainedOperation runs the operation as a detached task on the
// background pool and races it against the budget with withDeadline. It fails
// with the operation's error, the time-out factory's error, CancellationError,
// or RetainedOperationInFlightError for a busy key.
//
// Ownership: the gate is shared (std::shared_ptr) by its owner; an abandoned
// operation's watcher holds it weakly, so it never keeps a gate alive and
// never touches one that is gone.
//
// Thread-safety: every gate operation is thread-safe and runs without
// suspending; one internal lock serialises them (the gate's actor). The
// cancel callables run on the calling thread and must only request
// cancellation.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "runtime/AsyncDeadline.h"
#include "runtime/Cancellation.h"
#include "runtime/Runtime.h"
#include "runtime/Task.h"

namespace zorel {

// The settled result of a physical operation, which itself never fails.
template <class T>
class PhysicalOutcome {
 public:
  static PhysicalOutcome succeeded(T value) { return PhysicalOutcome(std::move(value), nullptr); }
  static PhysicalOutcome failed(std::exception_ptr error) {
    return PhysicalOutcome(std::nullopt, std::move(error));
  }
  bool isSucceeded() const { return !error_; }
  const T& value() const& { return value_.value(); }
  T&& value() && { return std::move(value_).value(); }
  const std::exception_ptr& error() const { return error_; }

 private:
  PhysicalOutcome(std::optional<T> value, std::exception_ptr error)
      : value_(std::move(value)), error_(std::move(error)) {}
  std::optional<T> value_;
  std::exception_ptr error_;
};

template <>
class PhysicalOutcome<void> {
 public:
  static PhysicalOutcome succeeded() { return PhysicalOutcome(nullptr); }
  static PhysicalOutcome failed(std::exception_ptr error) { return PhysicalOutcome(std::move(error)); }
  bool isSucceeded() const { return !error_; }
  const std::exception_ptr& error() const { return error_; }

 private:
  explicit PhysicalOutcome(std::exception_ptr error) : error_(std::move(error)) {}
  std::exception_ptr error_;
};

// A busy key: an earlier operation for it is still running.
class RetainedOperationInFlightError : public std::runtime_error {
 public:
  explicit RetainedOperationInFlightError(std::string keyDescription);
  const std::string& keyDescription() const { return keyDescription_; }
  bool operator==(const RetainedOperationInFlightError& other) const {
    return keyDescription_ == other.keyDescription_;
  }

 private:
  std::string keyDescription_;
};

// Random 128-bit identity of one registered operation.
struct RetainedOperationID {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  static RetainedOperationID make();
  bool operator==(const RetainedOperationID&) const = default;
};

// The key written as text in RetainedOperationInFlightError. Key types of
// other subsystems provide their own overload, found by argument-dependent
// lookup.
inline std::string gateKeyDescription(const std::string& key) { return key; }
template <class I, class = std::enable_if_t<std::is_integral_v<I>>>
std::string gateKeyDescription(I key) {
  return std::to_string(key);
}

template <class Key>
class RetainedAsyncOperationGate {
 public:
  using CancelFn = std::function<void()>;

  // False (and no change) when the key already has an owner; otherwise
  // registers one with this ID and callable, both flags clear.
  bool reserve(const Key& key, RetainedOperationID id, CancelFn cancel) {
    std::lock_guard lock(mutex_);
    if (owners_.count(key) != 0) return false;
    owners_.emplace(key, Owner{id, std::move(cancel), false, false});
    return true;
  }

  void attachCancel(const Key& key, RetainedOperationID id, CancelFn cancel) {
    std::lock_guard lock(mutex_);
    if (Owner* owner = find(key, id)) owner->cancel = std::move(cancel);
  }

  // The caller gave up: cancels the operation and frees the key at once when
  // the operation already ended, else leaves it to markPhysicalFinished.
  void detach(const Key& key, RetainedOperationID id) {
    CancelFn cancel;
    {
      std::lock_guard lock(mutex_);
      Owner* owner = find(key, id);
      if (!owner) return;
      owner->logicalDetached = true;
      cancel = owner->cancel;
      if (owner->physicalFinished) owners_.erase(key);
    }
    // Outside the lock, so a callable that reaches back into the gate cannot
    // deadlock; it only requests cancellation.
    if (cancel) cancel();
  }

  void markPhysicalFinished(const Key& key, RetainedOperationID id) {
    std::lock_guard lock(mutex_);
    Owner* owner = find(key, id);
    if (!owner) return;
    if (owner->logicalDetached) {
      owners_.erase(key);
    } else {
      owner->physicalFinished = true;
    }
  }

  void release(const Key& key, RetainedOperationID id) {
    std::lock_guard lock(mutex_);
    if (find(key, id)) owners_.erase(key);
  }

  // Whether the key has an owner (reserved, or detached and still running).
  bool isReserved(const Key& key) const {
    std::lock_guard lock(mutex_);
    return owners_.count(key) != 0;
  }

 private:
  struct Owner {
    RetainedOperationID operationID;
    CancelFn cancel;
    bool physicalFinished;
    bool logicalDetached;
  };
  Owner* find(const Key& key, RetainedOperationID id) {
    auto it = owners_.find(key);
    if (it == owners_.end() || !(it->second.operationID == id)) return nullptr;
    return &it->second;
  }

  mutable std::mutex mutex_;  // guards owners_
  std::unordered_map<Key, Owner> owners_;
};

namespace detail {
template <class T, class Op>
runtime::Task<PhysicalOutcome<T>> settlePhysical(Op& operation) {
  std::exception_ptr error;
  try {
    runtime::Task<T> task = operation();
    if constexpr (std::is_void_v<T>) {
      co_await task;
    } else {
      T value = co_await task;
      co_return PhysicalOutcome<T>::succeeded(std::move(value));
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (error) co_return PhysicalOutcome<T>::failed(error);
  if constexpr (std::is_void_v<T>) {
    co_return PhysicalOutcome<T>::succeeded();
  } else {
    // Unreachable: the value path returned above.
    co_return PhysicalOutcome<T>::failed(std::make_exception_ptr(std::logic_error("no value")));
  }
}
}  // namespace detail

namespace detail {
template <class Key, class TimeoutFactory, class Op>
runtime::Task<DeadlineResult<Op>> runRetainedOperationImpl(
    std::shared_ptr<RetainedAsyncOperationGate<Key>> gate, Key key, double seconds,
    TimeoutFactory timeoutError, Op operation) {
  using T = detail::DeadlineResult<Op>;
  using Gate = RetainedAsyncOperationGate<Key>;

  runtime::checkCancellation();
  const RetainedOperationID id = RetainedOperationID::make();
  if (!gate->reserve(key, id, [] {})) {
    throw RetainedOperationInFlightError(gateKeyDescription(key));
  }

  auto physical = runtime::spawnDetached(
      [op = std::move(operation)]() mutable -> runtime::Task<PhysicalOutcome<T>> {
        co_return co_await settlePhysical<T>(op);
      });
  gate->attachCancel(key, id, [physical] { physical.cancel(); });

  std::weak_ptr<Gate> weakGate = gate;
  runtime::spawnBackground([physical, weakGate, key, id]() -> runtime::Task<void> {
    co_await physical;
    if (auto alive = weakGate.lock()) alive->markPhysicalFinished(key, id);
  });

  std::optional<PhysicalOutcome<T>> outcome;
  std::exception_ptr raceError;
  try {
    // Built in its own statement: see the note on temporaries in runtime/Task.h.
    auto waitForPhysical = [physical]() -> runtime::Task<PhysicalOutcome<T>> {
      co_return co_await physical;
    };
    runtime::Task<PhysicalOutcome<T>> race =
        withDeadlineImpl(seconds, std::move(timeoutError), std::move(waitForPhysical));
    PhysicalOutcome<T> settled = co_await race;
    outcome.emplace(std::move(settled));
  } catch (...) {
    raceError = std::current_exception();
  }

  if (raceError) {
    physical.cancel();
    gate->detach(key, id);
    std::rethrow_exception(raceError);
  }
  gate->release(key, id);
  if (!outcome->isSucceeded()) std::rethrow_exception(outcome->error());
  runtime::checkCancellation();
  if constexpr (std::is_void_v<T>) {
    co_return;
  } else {
    co_return std::move(*outcome).value();
  }
}
}  // namespace detail

template <class Key, class TimeoutFactory, class Op>
runtime::Task<detail::DeadlineResult<Op>> runRetainedOperation(
    std::shared_ptr<RetainedAsyncOperationGate<Key>> gate, Key key, double seconds,
    TimeoutFactory&& timeoutError, Op&& operation) {
  runtime::detail::requireSafeInAwait<TimeoutFactory>();
  runtime::detail::requireSafeInAwait<Op>();
  return detail::runRetainedOperationImpl(
      std::move(gate), std::move(key), seconds,
      std::decay_t<TimeoutFactory>(std::forward<TimeoutFactory>(timeoutError)),
      std::decay_t<Op>(std::forward<Op>(operation)));
}

}  // namespace zorel
