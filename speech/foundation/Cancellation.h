#pragma once
// The one error that cooperative cancellation raises inside the speech package.
//
// Long-running package operations take a std::stop_token; when a stop is
// requested they end by throwing CancellationError. Thread-safe (stateless).

#include <stdexcept>
#include <stop_token>

namespace brannowick {

class CancellationError : public std::runtime_error {
 public:
  CancellationError() : std::runtime_error("The operation was cancelled.") {}
};

// Throws CancellationError when a stop has been requested on the token.
inline void throwIfCancelled(const std::stop_token& stop) {
  if (stop.stop_requested()) throw CancellationError();
}

}  // namespace brannowick
