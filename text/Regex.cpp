#include "text/Regex.h"

#include <stdexcept>

#include <unicode/utext.h>

namespace zorel::text {

icu::UnicodeString toUnicode(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

Regex::Regex(std::string_view pattern, uint32_t flags) : pattern_(pattern), flags_(flags) {}

const icu::RegexPattern& Regex::compiled() const {
  std::call_once(once_, [this] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    compiled_.reset(icu::RegexPattern::compile(toUnicode(pattern_), flags_, parseError, status));
    if (U_FAILURE(status)) {
      compiled_.reset();
      error_ = std::string("regular expression does not compile (") + u_errorName(status) + ", offset " +
               std::to_string(parseError.offset) + "): " + pattern_;
    }
  });
  if (!compiled_) throw std::logic_error(error_);
  return *compiled_;
}

std::unique_ptr<icu::RegexMatcher> Regex::matcher(const icu::UnicodeString& input) const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(compiled().matcher(input, status));
  if (U_FAILURE(status)) throw std::logic_error(std::string("regular expression matcher: ") + u_errorName(status));
  return m;
}

bool Regex::find(const icu::UnicodeString& input) const {
  auto m = matcher(input);
  UErrorCode status = U_ZERO_ERROR;
  return m->find(0, status) && U_SUCCESS(status);
}

icu::UnicodeString Regex::replaceAll(const icu::UnicodeString& input, const icu::UnicodeString& replacement) const {
  auto m = matcher(input);
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString out = m->replaceAll(replacement, status);
  if (U_FAILURE(status)) return input;
  return out;
}

std::string Regex::replaceAll(std::string_view utf8, std::string_view replacement) const {
  return toUtf8(replaceAll(toUnicode(utf8), toUnicode(replacement)));
}

namespace {

// Matches over a UTF-8 UText, so that indices are byte offsets; stops after
// the first match when `all` is off.
std::vector<RegexMatch> matchUtf8(const icu::RegexPattern& pattern, std::string_view utf8, bool all) {
  std::vector<RegexMatch> out;
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
  if (U_FAILURE(status)) {
    if (ut) utext_close(ut);
    return out;
  }
  {
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(status));
    if (U_FAILURE(status) || !m) {
      utext_close(ut);
      throw std::logic_error(std::string("regular expression matcher: ") + u_errorName(status));
    }
    m->reset(ut);
    const int32_t groupCount = m->groupCount();
    while (m->find(status) && U_SUCCESS(status)) {
      RegexMatch match;
      match.start = static_cast<std::size_t>(m->start64(status));
      match.end = static_cast<std::size_t>(m->end64(status));
      match.groups.resize(static_cast<std::size_t>(groupCount) + 1);
      for (int32_t g = 0; g <= groupCount; ++g) {
        const int64_t s = m->start64(g, status);
        const int64_t e = m->end64(g, status);
        if (U_SUCCESS(status) && s >= 0)
          match.groups[static_cast<std::size_t>(g)] = std::make_pair(static_cast<std::size_t>(s), static_cast<std::size_t>(e));
      }
      out.push_back(std::move(match));
      if (!all) break;
    }
  }
  utext_close(ut);
  return out;
}

}  // namespace

std::optional<RegexMatch> Regex::firstMatch(std::string_view utf8) const {
  auto matches = matchUtf8(compiled(), utf8, false);
  if (matches.empty()) return std::nullopt;
  return std::move(matches.front());
}

std::vector<RegexMatch> Regex::allMatches(std::string_view utf8) const { return matchUtf8(compiled(), utf8, true); }

}  // namespace zorel::text
