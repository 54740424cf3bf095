// Decides how a dictated text meets the text already around the caret, so that
// consecutive dictations read as one text: whether a space goes before and
// after it, and whether its first word is capitalised (sentence start) or
// lower-cased (mid-sentence). URLs, paths, handles, CJK text and the clipboard
// placeholder are joined without spaces or case changes where that is right.
//
//   auto core = F::coreText(text, false);
//   if (F::isSentenceStart(before, caret)) core = F::adjustLeadingCase(core, false, protectedWords, placeholder);
//   if (F::needsLeadingSpace(before, core)) core = " " + core;
//
// Characters are user-perceived characters (grapheme clusters). Stateless
// functions over constant tables built once; thread-safe.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "transcription/records/TextBoxContext.h"

namespace zorel {

class ContinuousDictationBoundaryFormatter {
 public:
  // What is known of the field the text goes into.
  struct Available {
    TextBoxContext context;
    bool operator==(const Available&) const = default;
  };
  struct Unavailable {
    bool operator==(const Unavailable&) const = default;
  };
  struct Stale {
    bool operator==(const Stale&) const = default;
  };
  using ContextAvailability = std::variant<Available, Unavailable, Stale>;

  // The text without leading (unless kept) and trailing blanks; line breaks
  // are never trimmed.
  static std::string coreText(std::string_view text, bool keepLeadingWhitespace);
  static bool isSentenceStart(const std::optional<std::string>& before, std::optional<long long> caretLocation);
  static bool endsWithLineBreak(const std::optional<std::string>& text);
  static bool needsLeadingSpace(std::string_view before, std::string_view text);
  static bool needsTrailingSpace(std::string_view text, std::string_view after);
  // lowercase: mid-sentence (only continuation words are lower-cased); false:
  // capitalise. Only the first character of the first word ever changes.
  static std::string adjustLeadingCase(std::string_view text, bool lowercase, const std::set<std::string>& protectedWords,
                                       const std::optional<std::string>& placeholderToken);
};

}  // namespace zorel
