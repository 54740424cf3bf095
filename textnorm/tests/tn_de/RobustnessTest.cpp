#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textnorm/tests/support/RuleSoup.h"

namespace txnorm {
namespace {

// Pieces that reach every branch of the German rules: signs, units, month
// names, separators, clock words, CJK and Devanagari text, and digit runs that
// overflow every integer width or lie just past the last reading (10^15).
const std::vector<std::string>& vocabulary() {
  static const std::vector<std::string> words = {
      "$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5", "EUR", "-", "+", "/", ".", ",", ":", "@", "(", ")", "%",
      "\xC2\xB0" "C", "\xC2\xA0", "km", "km/h", "m", "h", "L", "millionen", "tausend", "billiarden", "Mai",
      "Dezember", "M\xC3\xA4rz", "May", "January", "5th", "s", "Uhr", "uhr", "z.B.", "GmbH", "www.",
      "https://", "http://", "t.de", "a_b", "~", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE0\xA4\xB9\xE0\xA4\xBF",
      "\xE3\x80\x80", "0", "00", "1", "5", "12", "24", "31", "32", "59", "60", "1990", "2024", "4294967296",
      "999999999999999", "1000000000000000", "9223372036854775807", "9223372036854775808",
      "-9223372036854775808", "18446744073709551616", "1234567890123456789", std::string(40, '9'),
      "1.000", "1,5", ",5", "3.", "14:30", "+49",
  };
  return words;
}

TEST(GermanRulesRobustness, WordSoupAndLongRuns) {
  test::expect_language_rules_sound(installed_rules().tn_de, "de", vocabulary(), 20261218, "9/.-,:@$ ()+aU");
}

}  // namespace
}  // namespace txnorm
