// The result of one AI rewrite, with its usage figures. Value type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zorel {

struct AIProcessingResult {
  std::string text;
  std::optional<double> cost;  // US dollars
  std::optional<std::int64_t> inputTokens;
  std::optional<std::int64_t> outputTokens;
  std::optional<std::int64_t> cachedInputTokens;
  std::int64_t attemptCount = 1;
};

}  // namespace zorel
