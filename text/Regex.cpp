#include "text/Regex.h"

#include <stdexcept>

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

}  // namespace zorel::text
