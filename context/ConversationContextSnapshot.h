// The terms a conversation on screen shows (partner names, recent names and
// other terms), as far as the transcript passes read them.
//
// Plain value; thread-compatible.
#pragma once

#include <string>
#include <vector>

namespace zorel {

struct ConversationContextSnapshot {
  enum class Tier { partner, recentNames, other };
  struct Term {
    std::string displayText;
    Tier tier = Tier::other;
    bool operator==(const Term&) const = default;
  };
  std::vector<Term> terms;

  // The display texts of the partner and recent-names terms, in order.
  std::vector<std::string> partnerAndRecentNames() const {
    std::vector<std::string> names;
    for (const auto& t : terms)
      if (t.tier == Tier::partner || t.tier == Tier::recentNames) names.push_back(t.displayText);
    return names;
  }
  bool operator==(const ConversationContextSnapshot&) const = default;
};

}  // namespace zorel
