// How the AI treats a dictation: clean it up, or follow it as an instruction.
// Raw values are the stored strings; parsing anything else gives none.
// Stateless; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zorel {

enum class AIPromptMode { transcriptionEnhancer, assistant };

inline constexpr std::array<AIPromptMode, 2> kAllAIPromptModes{AIPromptMode::transcriptionEnhancer, AIPromptMode::assistant};

constexpr std::string_view rawValue(AIPromptMode v) {
  switch (v) {
    case AIPromptMode::transcriptionEnhancer: return "transcriptionEnhancer";
    case AIPromptMode::assistant: return "assistant";
  }
  return {};
}

constexpr std::optional<AIPromptMode> aIPromptModeFromRawValue(std::string_view raw) {
  for (auto v : kAllAIPromptModes)
    if (rawValue(v) == raw) return v;
  return std::nullopt;
}

}  // namespace zorel
