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

namespace zorel::text {

icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& s);

class Regex {
 public:
  // flags: ICU URegexpFlag bits (UREGEX_CASE_INSENSITIVE, ...).
  explicit Regex(std::string_view pattern, uint32_t flags = 0);

  const icu::RegexPattern& compiled() const;
  std::unique_ptr<icu::RegexMatcher> matcher(const icu::UnicodeString& input) const;

  // Whether the pattern matches anywhere in the input.
  bool find(const icu::UnicodeString& input) const;
  bool find(std::string_view utf8) const { return find(toUnicode(utf8)); }
  // Every match replaced ("$1" names a group).
  icu::UnicodeString replaceAll(const icu::UnicodeString& input, const icu::UnicodeString& replacement) const;
  std::string replaceAll(std::string_view utf8, std::string_view replacement) const;

  const std::string& pattern() const { return pattern_; }

 private:
  std::string pattern_;
  uint32_t flags_;
  mutable std::once_flag once_;
  mutable std::unique_ptr<icu::RegexPattern> compiled_;
  mutable std::string error_;
};

}  // namespace zorel::text
