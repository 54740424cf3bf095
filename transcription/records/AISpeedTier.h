// Speed and cost tier of the AI rewrite.
// Raw values are the stored strings; parsing anything else gives none.
// Stateless; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zorel {

enum class AISpeedTier { fast, balanced, lowCost };

inline constexpr std::array<AISpeedTier, 3> kAllAISpeedTiers{AISpeedTier::fast, AISpeedTier::balanced, AISpeedTier::lowCost};

constexpr std::string_view rawValue(AISpeedTier v) {
  switch (v) {
    case AISpeedTier::fast: return "fast";
    case AISpeedTier::balanced: return "balanced";
    case AISpeedTier::lowCost: return "lowCost";
  }
  return {};
}

constexpr std::optional<AISpeedTier> aISpeedTierFromRawValue(std::string_view raw) {
  for (auto v : kAllAISpeedTiers)
    if (rawValue(v) == raw) return v;
  return std::nullopt;
}

}  // namespace zorel
