#include "textnorm/src/lib/Tokens.h"

#include <gtest/gtest.h>

#include "textnorm/src/lib/Text.h"

namespace txnorm {
namespace {

// Tokens written as text, with "_" marking a " " separator.
std::string describe(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    if (!out.empty()) out += "|";
    out += (t.separator.empty() ? "" : "_") + t.token_text;
  }
  return out;
}

TEST(Tokens, SplitsEdgeAndInnerMarks) {
  struct Case {
    const char* text;
    const char* tokens;
  };
  const Case cases[] = {
      {"Hello, world.", "Hello|,|_world|."},
      {"(hi) there", "(|hi|)|_there"},
      {"pi is 3.14.", "pi|_is|_3.14|."},
      {"e.g. this", "e.g|.|_this"},
      {"don't", "don|'|t"},
      {"'quoted'", "'|quoted|'"},
      {"wow!great", "wow|!|great"},
      {"\xC2\xA7" "5", "\xC2\xA7|5"},
      {"a\xE2\x80\x93" "b", "a|\xE2\x80\x93|b"},
      {"... ok", ".|.|.|_ok"},
      {"x ?!", "x|_?|!"},
      {"\"a,b\"", "\"|a,b|\""},
      {"f(x)", "f|(|x|)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(split_tokens(c.text)), c.tokens) << c.text;
  }
}

TEST(Tokens, WritingSeparatorsAndTextsGivesTheCollapsedInput) {
  const char* text = "  It's (really) 3.5\xE2\x80\x93" "4 \"km\",   e.g.   here!  ";
  std::string joined;
  for (const Token& t : split_tokens(text)) joined += t.separator + t.token_text;
  EXPECT_EQ(joined, "It's (really) 3.5\xE2\x80\x93" "4 \"km\", e.g. here!");
}

TEST(Tokens, JoinAddsASpaceAfterClosingMarksBeforeLettersAndDigits) {
  struct Case {
    const char* out;
    const char* separator;
    const char* piece;
    const char* want;
  };
  const Case cases[] = {
      {"wow!", "", "great", "wow! great"},
      {"f(x)", "", "2", "f(x) 2"},
      {"a\xE2\x80\x93", "", "b", "a\xE2\x80\x93 b"},
      {"a,", "", "b", "a,b"},
      {"wow!", "", "?", "wow!?"},
      {"wow!", " ", "x", "wow! x"},
      {"", "", "x", "x"},
      {"end)", "", "\xC3\xA9t\xC3\xA9", "end)\xC3\xA9t\xC3\xA9"},  // only ASCII letters get the space
  };
  for (const Case& c : cases) {
    std::string out = c.out;
    join_token(out, c.separator, c.piece);
    EXPECT_EQ(out, c.want);
  }
}

TEST(Tokens, SpanTextAndWordCount) {
  auto tokens = split_tokens("one, two three");
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(span_text(tokens, 0, 4), "one, two three");
  EXPECT_EQ(span_word_count(tokens, 0, 4), 3u);
  EXPECT_EQ(span_text(tokens, 1, 3), ", two");
  EXPECT_EQ(span_word_count(tokens, 0, 2), 1u);
}

TEST(Tokens, ParsesOnlyExactLanguageCodes) {
  EXPECT_EQ(parse_language("de"), Language::de);
  EXPECT_EQ(parse_language("zh"), Language::zh);
  for (const char* code : {"", "EN", "En", "en-US", "en_GB", "pt", "e", "eng", "zh-Hans"}) {
    EXPECT_FALSE(parse_language(code).has_value()) << code;
  }
}

}  // namespace
}  // namespace txnorm
