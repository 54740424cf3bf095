#pragma once
// Which errors a retry can cure, which mean cancellation, the server's
// Retry-After hint, and the download retry loop with exponential back-off.
//
//   auto path = RetryPolicy::withRetry<std::filesystem::path>(
//       "Encoder.mlmodelc/weights/weight.bin", 4, logger, 1.0,
//       [&](int attempt) { return downloadAttempt(attempt, ...); }, stop);
//
// Thread-safe.

#include "speech/foundation/AppLogger.h"
#include "speech/foundation/Cancellation.h"
#include "speech/foundation/HubSession.h"

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace brannowick::RetryPolicy {

// A rate-limit error together with the wait (seconds, >= 0) the server asked for.
class RetryAfterHint : public std::exception {
 public:
  RetryAfterHint(std::exception_ptr underlying, double retryAfter)
      : underlying_(std::move(underlying)), retryAfter_(retryAfter) {}
  const std::exception_ptr& underlying() const noexcept { return underlying_; }
  double retryAfter() const noexcept { return retryAfter_; }
  const char* what() const noexcept override { return "Retry-After hint"; }

 private:
  std::exception_ptr underlying_;
  double retryAfter_;
};

bool isTransient(const std::exception_ptr& error);
bool isCancellation(const std::exception_ptr& error);

// Seconds to wait from a "Retry-After" header (number or HTTP date); none when
// absent or unreadable. now is injectable for tests.
std::optional<double> parseRetryAfter(const HttpResponse& response);
std::optional<double> parseRetryAfter(const HttpResponse& response,
                                      std::chrono::system_clock::time_point now);

// Waits, or throws CancellationError when stop is requested meanwhile.
using Sleeper = std::function<void(std::chrono::nanoseconds, std::stop_token)>;
// The sleeper withRetry uses when given none (a real cancellable sleep unless
// replaced; tests install a recording one).
Sleeper defaultSleeper();
void setDefaultSleeper(Sleeper sleeper);  // empty restores the real sleep

// Runs operation(attempt) for attempts 1...maxAttempts, retrying transient
// errors after baseDelay * 2^(attempt-1) seconds, or the server's Retry-After
// (capped at 30 s) when longer. Rethrows the last error, never a hint.
void withRetryImpl(const std::string& description, int maxAttempts, const AppLogger& logger,
                   double baseDelay, const std::function<void(int)>& operation,
                   std::stop_token stop, const Sleeper& sleeper);

template <typename T, typename Operation>
T withRetry(const std::string& description, int maxAttempts, const AppLogger& logger,
            double baseDelay, Operation&& operation, std::stop_token stop = {},
            const Sleeper& sleeper = {}) {
  std::optional<T> result;
  withRetryImpl(
      description, maxAttempts, logger, baseDelay,
      [&](int attempt) { result.emplace(operation(attempt)); }, std::move(stop), sleeper);
  return std::move(*result);
}

}  // namespace brannowick::RetryPolicy
