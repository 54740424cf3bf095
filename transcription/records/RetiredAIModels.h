// The AI rewrite-model identifiers that the settings store's one-time model
// migration treats as retired. Exact text comparison.
//
// Constant data; thread-safe.
#pragma once

#include <array>
#include <string_view>

namespace zorel {

inline constexpr std::array<std::string_view, 7> kRetiredAIModelIdentifiers{
    "gpt-4o-mini", "gpt-4o", "o3-mini", "gpt-4-turbo", "gpt-3.5-turbo", "gpt-5-nano", "google/gemini-2.5-flash-lite"};

constexpr bool isRetiredAIModelIdentifier(std::string_view identifier) {
  for (auto retired : kRetiredAIModelIdentifiers)
    if (retired == identifier) return true;
  return false;
}

}  // namespace zorel
