// The terms a conversation on screen shows (the people written to, authors
// nearby, remembered partners and other screen terms), as far as the
// transcription records and the passes after recognition read them.
//
// Plain values; thread-compatible.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorel {

struct ContextTerm {
  // How close the term stands to the conversation; lower is closer.
  enum class Tier { partner, nearby, recent, screen };
  // Where the term was found.
  enum class Source { windowTitle, focusedField, recipients, header, accessibility, ocr, recentMemory };

  std::string display{};                   // as shown and written
  std::vector<std::string> spokenForms{};  // in the order they were derived
  Tier tier = Tier::screen;
  Source source = Source::accessibility;

  bool operator==(const ContextTerm&) const = default;
};

constexpr std::string_view rawValue(ContextTerm::Tier v) {
  switch (v) {
    case ContextTerm::Tier::partner: return "partner";
    case ContextTerm::Tier::nearby: return "nearby";
    case ContextTerm::Tier::recent: return "recent";
    case ContextTerm::Tier::screen: return "screen";
  }
  return {};
}

constexpr std::string_view rawValue(ContextTerm::Source v) {
  switch (v) {
    case ContextTerm::Source::windowTitle: return "window_title";
    case ContextTerm::Source::focusedField: return "focused_field";
    case ContextTerm::Source::recipients: return "recipients";
    case ContextTerm::Source::header: return "header";
    case ContextTerm::Source::accessibility: return "ax";
    case ContextTerm::Source::ocr: return "ocr";
    case ContextTerm::Source::recentMemory: return "recent_memory";
  }
  return {};
}

struct ConversationContextSnapshot {
  std::vector<ContextTerm> terms{};

  // The terms except those of the screen tier, in order (what vocabulary
  // boosting takes).
  std::vector<ContextTerm> nonScreenTerms() const {
    std::vector<ContextTerm> kept{};
    for (const auto& t : terms)
      if (t.tier != ContextTerm::Tier::screen) kept.push_back(t);
    return kept;
  }

  // The display texts of the partner and recent terms, in order.
  std::vector<std::string> partnerAndRecentNames() const {
    std::vector<std::string> names{};
    for (const auto& t : terms)
      if (t.tier == ContextTerm::Tier::partner || t.tier == ContextTerm::Tier::recent) names.push_back(t.display);
    return names;
  }

  bool operator==(const ConversationContextSnapshot&) const = default;
};

}  // namespace zorel
