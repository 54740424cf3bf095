// Names and reasons of caught exceptions, for the messages of the guarded
// platform shims. Thread-safe (stateless).
#pragma once

#include <exception>
#include <string>

namespace zorel::internal {

struct ExceptionDescription {
  std::string name;    // the exception's type, demangled ("std::runtime_error")
  std::string reason;  // what(), or empty when it has none
};

// Describes the exception currently being handled; call only inside a catch block.
ExceptionDescription describeCurrentException();

// The reason, or "No reason provided" when empty.
std::string reasonOrPlaceholder(const ExceptionDescription& d);

}  // namespace zorel::internal
