// The voice models, by the name stored under "SelectedVoiceModel".
// Raw values are the stored strings; parsing anything else gives none.
// Stateless; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zorel {

enum class ModelOption { parakeetTdt01b, parakeetTdt06b, parakeetTdt06bV3, parakeetUltra, vavevo2, parakeetTdtCtc110m, parakeetEou120m, parakeetTdt11b, qwen3Asr06b };

inline constexpr std::array<ModelOption, 9> kAllModelOptions{ModelOption::parakeetTdt01b, ModelOption::parakeetTdt06b, ModelOption::parakeetTdt06bV3, ModelOption::parakeetUltra, ModelOption::vavevo2, ModelOption::parakeetTdtCtc110m, ModelOption::parakeetEou120m, ModelOption::parakeetTdt11b, ModelOption::qwen3Asr06b};

constexpr std::string_view rawValue(ModelOption v) {
  switch (v) {
    case ModelOption::parakeetTdt01b: return "Parakeet TDT 0.1B";
    case ModelOption::parakeetTdt06b: return "Parakeet TDT 0.6B";
    case ModelOption::parakeetTdt06bV3: return "Parakeet v3";
    case ModelOption::parakeetUltra: return "Parakeet Ultra";
    case ModelOption::vavevo2: return "Vavevo-2";
    case ModelOption::parakeetTdtCtc110m: return "Parakeet TDT-CTC 110M";
    case ModelOption::parakeetEou120m: return "Parakeet EOU";
    case ModelOption::parakeetTdt11b: return "Parakeet TDT 1.1B";
    case ModelOption::qwen3Asr06b: return "Qwen3 ASR 0.6B";
  }
  return {};
}

constexpr std::optional<ModelOption> modelOptionFromRawValue(std::string_view raw) {
  for (auto v : kAllModelOptions)
    if (rawValue(v) == raw) return v;
  return std::nullopt;
}

}  // namespace zorel
