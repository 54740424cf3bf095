#include "textnorm/src/itn/en/EnText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace txnorm::en {
namespace {

TEST(EnglishRuleText, DecimalForms) {
  const Int128 max = static_cast<Int128>(~static_cast<unsigned __int128>(0) >> 1);
  EXPECT_EQ(to_decimal(max), "170141183460469231731687303715884105727");
  EXPECT_EQ(to_decimal(-max - 1), "-170141183460469231731687303715884105728");
  EXPECT_EQ(to_decimal(0), "0");
  EXPECT_EQ(to_decimal_pad2(5), "05");
  EXPECT_EQ(to_decimal_pad2(-5), "-05");
  EXPECT_EQ(to_decimal_pad2(120), "120");
  EXPECT_EQ(parse_digit_string("007"), static_cast<Int128>(7));
  EXPECT_FALSE(parse_digit_string(""));
  EXPECT_FALSE(parse_digit_string("1a"));
  EXPECT_FALSE(parse_digit_string("170141183460469231731687303715884105728"));
}

TEST(EnglishRuleText, CharactersAndWords) {
  EXPECT_EQ(last_chars("caf\u00E9s", 2), "\u00E9s");
  EXPECT_EQ(drop_last_chars("caf\u00E9s", 2), "caf");
  EXPECT_EQ(last_chars("ab", 5), "ab");
  EXPECT_EQ(char_count("\u00E9\u4E00a"), 3u);
  EXPECT_EQ(ascii_ifind("Meet AT noon", " at "), 4u);
  EXPECT_EQ(ascii_ifind("meet", " at "), std::string_view::npos);
  EXPECT_EQ(first_ascii_word("  one two "), "one");
  EXPECT_EQ(last_ascii_word("  one two "), "two");
  EXPECT_EQ(trim("\u00A0 one \u2003"), "one");
  EXPECT_EQ(split_words(" a\tb\u00A0c "), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_EQ(LowerWord("HeLLo").view(), "hello");
  EXPECT_EQ(LowerWord(std::string(30, 'x')).view(), "");
  EXPECT_EQ(itn_digits_only("5th of 12"), "512");
}

// Only a prefix of the very span that was remembered, with the same bytes,
// is covered: another text at another place or changed bytes are looked at.
TEST(EnglishRuleText, PrefixMissMemoCoversOnlyPrefixesOfTheSameSpan) {
  PrefixMissMemo memo;
  std::string buffer = "I paid at noon";
  std::string_view span(buffer);
  EXPECT_FALSE(memo.covers(span));
  memo.remember(span);
  EXPECT_TRUE(memo.covers(span));
  EXPECT_TRUE(memo.covers(span.substr(0, 6)));
  EXPECT_FALSE(memo.covers(span.substr(2)));  // starts elsewhere
  std::string copy = buffer;
  EXPECT_FALSE(memo.covers(copy));  // same bytes, other place
  buffer[0] = 'W';
  EXPECT_FALSE(memo.covers(std::string_view(buffer).substr(0, 6)));
  std::string longer = "I paid at noon today";
  EXPECT_FALSE(memo.covers(longer));
}

}  // namespace
}  // namespace txnorm::en
