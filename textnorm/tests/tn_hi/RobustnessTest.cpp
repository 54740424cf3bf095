#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textnorm/tests/support/RuleSoup.h"

namespace txnorm {
namespace {

// Pieces that reach every branch of the Hindi rules: signs and codes, scale
// words, units, month names, clock words, ordinal endings, Devanagari and CJK
// text, and digit runs that overflow every integer width.
const std::vector<std::string>& vocabulary() {
  static const std::vector<std::string> words = {
      "$", "\xE2\x82\xB9", "Rs", "Rs.", "INR", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5", "EUR", "-", "+", "/", ".",
      ",", ":", "@", "(", ")", "%", "\xC2\xB0" "C", "\xC2\xA0", "km", "km/h", "m", "h", "crore", "lakh", "hazaar",
      "january", "May", "5th", "s", "baje", "baj kar", "baj", "minat", "minute", "vaan", "veen", "th", "Dr.",
      "www.", "https://", "x.in", "a_b", "~", "\xE0\xA4\xB9\xE0\xA4\xBF", "\xE0\xA5\xAC", "\xE6\x97\xA5",
      "\xE3\x80\x80", "0", "00", "1", "5", "12", "24", "31", "32", "59", "60", "75", "1990", "2024", "4294967296",
      "9223372036854775807", "9223372036854775808", "-9223372036854775808", "18446744073709551616",
      "1234567890123456789", std::string(40, '9'), "1,00,000", "1.5", ".5", "3.", "14:30", "+91",
  };
  return words;
}

TEST(HindiRulesRobustness, WordSoupAndLongRuns) {
  test::expect_language_rules_sound(installed_rules().tn_hi, "hi", vocabulary(), 20261220, "9/.-,:@$ ()+bjR");
}

}  // namespace
}  // namespace txnorm
