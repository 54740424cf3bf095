// The AI rewrite provider the user selected, stored under "SelectedAIProvider"
// by its raw value. Stateless; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zorel {

enum class AIProviderSource { openrouter, custom, chatgpt };

inline constexpr std::array<AIProviderSource, 3> kAllAIProviderSources{
    AIProviderSource::openrouter, AIProviderSource::custom, AIProviderSource::chatgpt};

constexpr std::string_view rawValue(AIProviderSource s) {
  switch (s) {
    case AIProviderSource::openrouter: return "openrouter";
    case AIProviderSource::custom: return "custom";
    case AIProviderSource::chatgpt: return "chatgpt";
  }
  return {};
}

// None for anything but the exact raw values.
constexpr std::optional<AIProviderSource> aiProviderSourceFromRawValue(std::string_view raw) {
  for (auto s : kAllAIProviderSources)
    if (rawValue(s) == raw) return s;
  return std::nullopt;
}

}  // namespace zorel
