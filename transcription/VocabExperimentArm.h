// The vocabulary-boosting experiment arms (which correction stages a dictation runs).
// Raw values are the stored strings; parsing anything else gives none.
// Stateless; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zorel {

enum class VocabExperimentArm { raw, pp, boost, boostContext, boostPP, boostContextPP, exact, bestAI, ppNoContext, boostPPNoContext, boostContextPPNoContext, exactNoContext };

inline constexpr std::array<VocabExperimentArm, 12> kAllVocabExperimentArms{VocabExperimentArm::raw, VocabExperimentArm::pp, VocabExperimentArm::boost, VocabExperimentArm::boostContext, VocabExperimentArm::boostPP, VocabExperimentArm::boostContextPP, VocabExperimentArm::exact, VocabExperimentArm::bestAI, VocabExperimentArm::ppNoContext, VocabExperimentArm::boostPPNoContext, VocabExperimentArm::boostContextPPNoContext, VocabExperimentArm::exactNoContext};

constexpr std::string_view rawValue(VocabExperimentArm v) {
  switch (v) {
    case VocabExperimentArm::raw: return "raw";
    case VocabExperimentArm::pp: return "pp";
    case VocabExperimentArm::boost: return "boost";
    case VocabExperimentArm::boostContext: return "boost_ctx";
    case VocabExperimentArm::boostPP: return "boost_pp";
    case VocabExperimentArm::boostContextPP: return "boost_ctx_pp";
    case VocabExperimentArm::exact: return "pp_exact";
    case VocabExperimentArm::bestAI: return "best_ai";
    case VocabExperimentArm::ppNoContext: return "pp_no_ctx";
    case VocabExperimentArm::boostPPNoContext: return "boost_pp_no_ctx";
    case VocabExperimentArm::boostContextPPNoContext: return "boost_ctx_pp_no_ctx";
    case VocabExperimentArm::exactNoContext: return "pp_exact_no_ctx";
  }
  return {};
}

constexpr std::optional<VocabExperimentArm> vocabExperimentArmFromRawValue(std::string_view raw) {
  for (auto v : kAllVocabExperimentArms)
    if (rawValue(v) == raw) return v;
  return std::nullopt;
}

}  // namespace zorel
