#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textnorm/src/lib/Rules.h"
#include "textnorm/src/lib/Text.h"
#include "textnorm/src/lib/TnRuleDrivers.h"
#include "textnorm/tests/support/RuleSoup.h"

namespace txnorm {
namespace {

// Pieces of written text that reach every branch: signs, symbols, separators,
// digit runs long enough to overflow every integer width, and the edge of the
// and-reading (2 × 10^21).
const std::vector<std::string>& vocabulary() {
  static const std::vector<std::string> words = {
      "$", "US$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5", "\xE2\x82\xA9", "-", "+", "/", ".", ",", ":", "x",
      "@", "#", "%", "&", "'", "(", ")", "\xC2\xB0", "\xC2\xB3", "\xC2\xB2", "s", "st", "th", "Q", "BC",
      "pm", "a.m.", "est", "kg", "km/h", "sq", "ft", "m2", "hr", "k", "M", "million", "thousand",
      "Dr.", "U.S", "Chapter", "IV", "Henry", "VIII", "mid-", "N", "Main", "St", "IL", "Jan", "5th",
      "www.", "https://", "example.com", "a_b", "vori", "COVID", "2000000000000000000000",
      "1999999999999999999999", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
      "18446744073709551616", "340282366920938463463374607431768211456", std::string(60, '9'),
      "0", "00", "1", "2", "12", "13", "31", "99", "100", "1000", "1990", "2024", "4294967296", "1,000",
      "1.5", ".5", "3:30", "12:60", "1/2", "2 1/2", "10x20", "555", "123-4567", "\xE2\x84\xA2", "na\xC3\xAFve",
      "\xE3\x80\x80",  // ideographic space: white space inside a token list
  };
  return words;
}

TEST(EnglishRulesRobustness, WordSoupThroughEveryRuleAndDriver) {
  const TnEnRules& en = installed_rules().tn_en;
  const Tagger rules[] = {en.whitelist, en.section,     en.money,        en.measure, en.address,
                          en.date,      en.time,        en.fraction,     en.electronic, en.range,
                          en.digit_groups, en.ordinal,  en.decimal,      en.cardinal, en.alphanumeric,
                          en.symbol};
  // Also the same words glued together, which makes long mixed tokens.
  test::for_each_soup_text(vocabulary(), 6, 20251218, 3000, [&](const std::string& t) {
    for (Tagger rule : rules) {
      ASSERT_NE(rule, nullptr);
      if (auto answer = rule(t)) {
        EXPECT_TRUE(is_valid_utf8(*answer));
      }
    }
    EXPECT_TRUE(is_valid_utf8(tn_rules_by_language(t, "en")));
    EXPECT_TRUE(is_valid_utf8(tn_en_spans(t, 8)));
  });
}

TEST(EnglishRulesRobustness, LongInputsStayBounded) {
  // Long runs of one character through every rule: no crash, no deep recursion.
  test::for_each_long_run("9/.-x,:@$ aQ", [](const std::string& t) {
    EXPECT_TRUE(is_valid_utf8(tn_rules_by_language(t, "en")));
  });
  EXPECT_TRUE(is_valid_utf8(tn_rules_by_language("$" + std::string(10000, '/') + "hr", "en")));
}

}  // namespace
}  // namespace txnorm
