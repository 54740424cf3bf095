#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textnorm/tests/support/RuleSoup.h"

namespace txnorm {
namespace {

// Pieces that reach every branch of the Spanish rules: signs, units, scale and
// month words, ordinal endings, separators, CJK and Devanagari text, and digit
// runs at and past the edges of every integer width.
const std::vector<std::string>& vocabulary() {
  static const std::vector<std::string> words = {
      "$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5", "EUR", "-", "+", "/", ".", ",", ":", "@", "(", ")", "%",
      "\xC2\xB0" "C", "\xC2\xA0", "km", "km/h", "m", "h", "L", "mil", "millones", "mil millones", "billon",
      "de", "enero", "Mayo", "May", "January", "3rd", "s", ".a", "er", "os", "o", "Dr.", "S.A.", "www.",
      "https://", "http://", "x.y", "a_b", "~", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE0\xA4\xB9\xE0\xA4\xBF",
      "\xE3\x80\x80", "0", "00", "1", "5", "12", "21", "24", "31", "32", "59", "60", "1990", "2020",
      "4294967296", "1000000000", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
      "18446744073709551616", "1234567890123456789", std::string(40, '9'), "1.000", "1,5", ",5", "15:30",
      "+34",
  };
  return words;
}

TEST(SpanishRulesRobustness, WordSoupAndLongRuns) {
  test::expect_language_rules_sound(installed_rules().tn_es, "es", vocabulary(), 20261219, "9/.-,:@$ ()+ao");
}

}  // namespace
}  // namespace txnorm
