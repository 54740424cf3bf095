#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textnorm/tests/support/RuleSoup.h"

namespace txnorm {
namespace {

// Pieces that reach every branch of the Japanese rules: signs, the yen mark,
// scale words, units, date and clock characters, the ordinal marker, month
// names, the ideographic space, and digit runs that overflow every integer
// width or lie just past the last grouped reading (10^16).
const std::vector<std::string>& vocabulary() {
  static const std::vector<std::string> words = {
      "$", "\xC2\xA5", "\xE5\x86\x86", "\xE2\x82\xAC", "\xC2\xA3", "-", "+", "/", ".", ",", ":", "@", "(", ")",
      "%", "\xC2\xB0" "C", "\xC2\xA0", "\xE3\x80\x80", "km", "km/h", "m", "h", "man", "oku", "\xE5\xB9\xB4",
      "\xE6\x9C\x88", "\xE6\x97\xA5", "\xE6\x99\x82", "\xE5\x88\x86", "\xE7\xAC\xAC", "\xE5\x8D\x8A", "March",
      "may", "5th", "st", "s", "Dr.", "www.", "https://", "ab.cd", "a_b", "~", "\xE0\xA4\xB9\xE0\xA4\xBF", "0",
      "00", "1", "5", "12", "24", "31", "32", "59", "60", "1990", "2024", "4294967296", "9999999999999999",
      "10000000000000000", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
      "18446744073709551616", std::string(40, '9'), "1,000", "1.5", ".5", "3.", "14:30", "+81",
  };
  return words;
}

TEST(JapaneseRulesRobustness, WordSoupAndLongRuns) {
  test::expect_language_rules_sound(installed_rules().tn_ja, "ja", vocabulary(), 20261221, "9/.-,:@$ ()+mo");
}

}  // namespace
}  // namespace txnorm
