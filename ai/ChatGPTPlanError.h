// Why a request through the ChatGPT plan failed. Value type; thread-compatible.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zorel {

struct ChatGPTPlanError {
  enum class Kind { rejected, signInRequired, planUsageOff, usageLimitReached, usageUnavailable, notEligible, incomplete };

  Kind kind = Kind::incomplete;
  // For rejected: the HTTP status and the service's error code, when known.
  std::optional<std::int64_t> status;
  std::optional<std::string> code;

  bool operator==(const ChatGPTPlanError&) const = default;
};

}  // namespace zorel
