// What the dictionary asks of the learnability rules (the adaptive-learning
// service's token rules): whether a correction may be learned, and whether a
// text can be a dictionary word, misheard form or candidate at all.
//
// The full rules come with the adaptive-learning service and implement this
// interface; until then TokenShapeRules stands in. Callers hold a reference.
//
// Implementations are pure and thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorel {

class LearnabilityRules {
 public:
  virtual ~LearnabilityRules() = default;
  // The verdict for original → corrected, with the explicit-evidence and
  // sentence-start flags false: none when either text normalises to nothing,
  // otherwise whether the pair is eligible.
  virtual std::optional<bool> verdictIsEligible(std::string_view original,
                                                std::string_view corrected) const = 0;
  // The token profile: none when the text normalises to nothing, otherwise
  // whether it is objectively invalid (a decimal digit, or fewer than two letters).
  virtual std::optional<bool> profileIsObjectivelyInvalid(std::string_view text) const = 0;

  // A text passes the token check when it has a profile that is not
  // objectively invalid; an absent text fails.
  bool passesTokenCheck(const std::optional<std::string>& text) const {
    if (!text) return false;
    auto invalid = profileIsObjectivelyInvalid(*text);
    return invalid.has_value() && !*invalid;
  }
};

// The shape rules alone: the token profile exactly, and a verdict that refuses
// the pairs the full rules refuse for their shape (an objectively invalid
// token, fewer than three letters, or a change of case, spacing or
// punctuation only). It knows no word lists, inflections or spelling.
class TokenShapeRules final : public LearnabilityRules {
 public:
  std::optional<bool> verdictIsEligible(std::string_view original, std::string_view corrected) const override;
  std::optional<bool> profileIsObjectivelyInvalid(std::string_view text) const override;

  static const TokenShapeRules& instance();
};

}  // namespace zorel
