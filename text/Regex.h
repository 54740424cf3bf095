// An ICU regular expression compiled once, on first use, and then shared
// read-only: the patterns the passes use are constants, so a holder is usually
// a function-local static.
//
//   static const text::Regex kFiller(u8"(?i)u+h+", 0);
//   icu::UnicodeString s = text::toUnicode(input);
//   if (kFiller.find(s)) ...
//
// Matching runs on UTF-16 (icu::UnicodeString), as ICU does. A pattern that
// fails to compile is a programming error: every use throws std::logic_error
// naming the pattern. Thread-safe: compilation happens once under
// std::call_once; each use creates its own matcher.
#pragma once

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorel::text {

icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& s);

// A match over UTF-8 text, in byte offsets. groups[n] is group n (0: the whole
// match); an unmatched group is empty.
struct RegexMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> groups;
  std::string_view group(std::string_view text, std::size_t n) const {
    if (n >= groups.size() || !groups[n]) return {};
    return text.substr(groups[n]->first, groups[n]->second - groups[n]->first);
  }
  bool hasGroup(std::size_t n) const { return n < groups.size() && groups[n].has_value(); }
};

class Regex {
 public:
  // flags: ICU URegexpFlag bits (UREGEX_CASE_INSENSITIVE, ...).
  explicit Regex(std::string_view pattern, uint32_t flags = 0);

  const icu::RegexPattern& compiled() const;
  std::unique_ptr<icu::RegexMatcher> matcher(const icu::UnicodeString& input) const;

  // Whether the pattern matches anywhere in the input.
  bool find(const icu::UnicodeString& input) const;
  bool find(std::string_view utf8) const { return firstMatch(utf8).has_value(); }
  // Every match replaced ("$1" names a group).
  icu::UnicodeString replaceAll(const icu::UnicodeString& input, const icu::UnicodeString& replacement) const;
  std::string replaceAll(std::string_view utf8, std::string_view replacement) const;

  // Matches over UTF-8 text, in byte offsets: the first one, or all of them
  // left to right without overlap.
  std::optional<RegexMatch> firstMatch(std::string_view utf8) const;
  std::vector<RegexMatch> allMatches(std::string_view utf8) const;

  const std::string& pattern() const { return pattern_; }

 private:
  std::string pattern_;
  uint32_t flags_;
  mutable std::once_flag once_;
  mutable std::unique_ptr<icu::RegexPattern> compiled_;
  mutable std::string error_;
};

}  // namespace zorel::text
