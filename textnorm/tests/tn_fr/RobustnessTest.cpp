#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textnorm/tests/support/RuleSoup.h"

namespace txnorm {
namespace {

// Pieces that reach every branch of the French rules: signs, scale words,
// units, month names, ordinal endings, clock letters, CJK and Devanagari
// text, and digit runs that overflow every integer width.
const std::vector<std::string>& vocabulary() {
  static const std::vector<std::string> words = {
      "$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5", "EUR", "-", "+", "/", ".", ",", ":", "@", "(", ")", "%",
      "\xC2\xB0" "C", "\xC2\xA0", "km", "km/h", "m", "h", "H", "L", "millions", "milliards", "mille", "billion",
      "mars", "ao\xC3\xBBt", "decembre", "May", "January", "1er", "2nde", "re", "eme", "ieme", "e", "s", "M.",
      "etc.", "www.", "https://", "http://", "ex.fr", "a_b", "~", "\xE6\x97\xA5\xE6\x9C\xAC",
      "\xE0\xA4\xB9\xE0\xA4\xBF", "\xE3\x80\x80", "0", "00", "1", "5", "12", "24", "31", "32", "59", "60", "80",
      "1990", "2024", "4294967296", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
      "18446744073709551616", "1234567890123456789", std::string(40, '9'), "1.000", "1,5", ",5", "3.", "14:30",
      "14h30", "+33",
  };
  return words;
}

TEST(FrenchRulesRobustness, WordSoupAndLongRuns) {
  test::expect_language_rules_sound(installed_rules().tn_fr, "fr", vocabulary(), 20261219, "9/.-,:@$ ()+heE");
}

}  // namespace
}  // namespace txnorm
