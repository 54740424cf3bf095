#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textnorm/tests/support/RuleSoup.h"

namespace txnorm {
namespace {

// Pieces that reach every branch of the Chinese rules: signs, the yuan mark,
// romanised scale words, units and percent, date and clock characters, the
// ordinal marker, month names, and digit runs that overflow every width.
const std::vector<std::string>& vocabulary() {
  static const std::vector<std::string> words = {
      "$", "\xC2\xA5", "\xE5\x85\x83", "\xE2\x82\xAC", "\xC2\xA3", "-", "+", "/", ".", ",", ":", "@", "(", ")",
      "%", "\xC2\xB0" "C", "\xC2\xA0", "\xE3\x80\x80", "km", "km/h", "m", "h", "yi", "wan", "\xE5\xB9\xB4",
      "\xE6\x9C\x88", "\xE6\x97\xA5", "\xE5\x8F\xB7", "\xE6\x97\xB6", "\xE7\x82\xB9", "\xE5\x88\x86",
      "\xE7\xAC\xAC", "March", "may", "5th", "st", "s", "Dr.", "www.", "https://", "ab.cd", "a_b", "~",
      "\xE0\xA4\xB9\xE0\xA4\xBF", "0", "00", "1", "5", "12", "24", "31", "32", "59", "60", "1980", "2024",
      "4294967296", "9223372036854775807", "9223372036854775808", "-9223372036854775808", "18446744073709551616",
      std::string(40, '9'), "1,000", "1.5", ".5", "3.", "14:30", "+86",
  };
  return words;
}

TEST(ChineseRulesRobustness, WordSoupAndLongRuns) {
  test::expect_language_rules_sound(installed_rules().tn_zh, "zh", vocabulary(), 20261222, "9/.-,:@$ ()+%wy");
}

}  // namespace
}  // namespace txnorm
