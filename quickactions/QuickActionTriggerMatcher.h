// Decides whether a finished transcript begins with the phrase of a quick
// action, and which action wins when several do. Loose about form (case,
// punctuation and the spacing between words are ignored: "you tube" matches
// "YouTube"), strict about word ends ("search google" does not match
// "search googled").
//
//   auto text = QuickActionTriggerMatcher::stripLeadIn("um so search Google for cats");
//   if (auto hit = QuickActionTriggerMatcher::match(text, store.quickActions())) use(hit->action);
//
// Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quickactions/QuickAction.h"

namespace zorel::QuickActionTriggerMatcher {

// One word of a text: its normalised form (never empty) and the byte offset
// just after its last character.
struct Unit {
  std::string text;
  std::size_t end = 0;
  bool operator==(const Unit&) const = default;
};

struct Match {
  // User-perceived characters from the start of the text to the end of the
  // last matched word.
  std::size_t matchedLength = 0;
  // The text after the last matched word, unchanged.
  std::string remainder;
  bool operator==(const Match&) const = default;
};

struct ActionMatch {
  QuickAction action;
  Match match;
};

// The spoken lead-in fillers, each with its trailing space, in the order tried.
inline constexpr std::string_view kLeadInFillers[] = {
    "um ",    "uh ",    "er ",    "ah ",   "like ",    "you know ", "yeah ",      "so ",
    "i mean ", "please ", "hey ", "okay ", "ok ", "can you ", "could you ", "would you "};

// Removes leading fillers again and again ("um so search" → "search"); a
// filler counts only when a space follows it. The rest keeps its case.
std::string stripLeadIn(std::string_view text);
// Lower-cased, only letters and numbers of any script kept ("What's" → "whats").
std::string normalize(std::string_view word);
std::vector<Unit> units(std::string_view text);
std::vector<std::string> words(std::string_view text);
// The trigger's words joined with no separator, matched against the units of
// `text` from its start.
std::optional<Match> prefixMatch(std::string_view joinedTrigger, const std::vector<Unit>& units,
                                 std::string_view text);
// The words of a phrase concatenated ("Search Google" → "searchgoogle").
std::string joinedTrigger(std::string_view phrase);
// The enabled action whose phrase begins the text: the longest match wins; at
// equal length a user's own phrase beats a built-in, else the earlier one.
// A user's phrase counts only while its link is usable.
std::optional<ActionMatch> match(std::string_view text, const std::vector<QuickAction>& actions);

}  // namespace zorel::QuickActionTriggerMatcher
