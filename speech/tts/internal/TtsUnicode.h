#pragma once
// Unicode helpers of the synthesis text front end: UTF-8 in and out, ICU
// underneath. Strings are UTF-8; invalid bytes read as U+FFFD.
//
// Thread-safety: pure functions; the ICU objects they use are per thread or
// created once and only read.

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brannowick::tts {

icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

// The Unicode scalars of the text, and each as its own UTF-8 string.
std::vector<char32_t> scalars(std::string_view utf8);
std::vector<std::string> scalarStrings(std::string_view utf8);
std::string scalarToUtf8(char32_t c);
// Number of Unicode scalars.
std::size_t scalarCount(std::string_view utf8);

// User-perceived characters (extended grapheme clusters), in order.
std::vector<std::string> graphemes(std::string_view utf8);

// First scalar of a character (U+FFFD for an empty one).
char32_t firstScalar(std::string_view utf8);
// A character whose first scalar has a Unicode numeric type.
bool isNumericCharacter(std::string_view character);
bool hasNumericCharacter(std::string_view utf8);
// Tab and the space separators (general category Zs); not line breaks.
bool isBlank(char32_t c);
std::string trimBlanks(std::string_view utf8);
// Trimmed of White_Space (line breaks included) at both ends.
std::string trimWhitespaceAndNewlines(std::string_view utf8);

std::string lowercased(std::string_view utf8);
std::string uppercased(std::string_view utf8);
std::string nfc(std::string_view utf8);
std::string nfkd(std::string_view utf8);

// Whole-text decimal integer with an optional sign and ASCII digits only;
// none on anything else or on overflow of a signed 64-bit integer.
std::optional<int64_t> readInteger(std::string_view text);

// Replaces every occurrence of `from` by `to`.
std::string replaceAll(std::string text, std::string_view from, std::string_view to);
// Pieces between separators, empty ones dropped.
std::vector<std::string> splitNonEmpty(std::string_view text, char separator);

// An ICU pattern compiled once; compiling a constant pattern that fails is a
// programming error, so it throws std::logic_error.
std::unique_ptr<icu::RegexPattern> compilePattern(std::string_view pattern, uint32_t flags = 0);

// One match: the capture groups (0 is the whole match; a group that did not
// take part is the empty string).
using RegexGroups = std::vector<std::string>;

// One match with its span in UTF-16 code units of the searched text.
struct RegexMatch {
    int32_t start = 0;
    int32_t end = 0;
    RegexGroups groups;
};
std::vector<RegexMatch> findMatches(const icu::RegexPattern& pattern, const icu::UnicodeString& text);

// All matches found over the whole text, visited from the last to the first;
// the handler's answer replaces the match, none leaves it in place.
std::string replaceMatches(const icu::RegexPattern& pattern, std::string_view text,
                           const std::function<std::optional<std::string>(const RegexGroups&)>& handler);

// The groups of every match, first to last.
std::vector<RegexGroups> allMatches(const icu::RegexPattern& pattern, std::string_view text);
// The groups of the first match, or none.
std::optional<RegexGroups> firstMatch(const icu::RegexPattern& pattern, std::string_view text);

} // namespace brannowick::tts
