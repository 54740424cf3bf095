// Which recognizer adapter serves a voice model.
// Raw values are the stored strings; parsing anything else gives none.
// Stateless; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zorel {

enum class TranscriptionProvider { parakeet, parakeetEou, qwen3, cloud, nativeApple };

inline constexpr std::array<TranscriptionProvider, 5> kAllTranscriptionProviders{
    TranscriptionProvider::parakeet, TranscriptionProvider::parakeetEou, TranscriptionProvider::qwen3,
    TranscriptionProvider::cloud, TranscriptionProvider::nativeApple};

constexpr std::string_view rawValue(TranscriptionProvider v) {
  switch (v) {
    case TranscriptionProvider::parakeet: return "parakeet";
    case TranscriptionProvider::parakeetEou: return "parakeetEou";
    case TranscriptionProvider::qwen3: return "qwen3";
    case TranscriptionProvider::cloud: return "cloud";
    case TranscriptionProvider::nativeApple: return "nativeApple";
  }
  return {};
}

// Exact and case-sensitive.
constexpr std::optional<TranscriptionProvider> transcriptionProviderFromRawValue(std::string_view raw) {
  for (auto v : kAllTranscriptionProviders)
    if (rawValue(v) == raw) return v;
  return std::nullopt;
}

}  // namespace zorel
