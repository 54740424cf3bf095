#include "history/SearchMatching.h"

#include <gtest/gtest.h>

namespace zorel {
namespace {

using R = SearchMatchRange;

TEST(SearchMatching, FoldIgnoresCaseAndDiacritics) {
  for (const char* s : {"cafe", "Café", "CAFE", "Cafe\u0301", "ｃａｆｅ"}) EXPECT_EQ(searchFold(s), "cafe") << s;
  EXPECT_EQ(searchFold("Straße"), "strasse");
}

TEST(SearchMatching, Ranges) {
  struct Case {
    const char* term;
    const char* text;
    std::vector<R> want;
  };
  const Case cases[] = {
      {"Cafe", "café CAFE Café", {{0, 4}, {5, 4}, {10, 4}}},
      {"é", "eèé", {{0, 1}, {1, 1}, {2, 1}}},
      {"aa", "aaaa", {{0, 2}, {2, 2}}},
      {"aa", "aaa", {{0, 2}}},
      {"foo ", "foo bar", {{0, 4}}},
      {"foo ", "foo", {}},
      {"abc", "abcabc", {{0, 3}, {3, 3}}},
      {"  \n", "anything", {}},
      {"x", "", {}},
      {"ss", "Straße", {{4, 1}}},          // "ß" folds to "ss": the whole character is marked
      {"bar", "😀 bar", {{3, 3}}},          // UTF-16: the emoji takes two units
      {"e", "Cafe\u0301!", {{3, 2}}},      // a decomposed "é" is marked whole
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " in " + c.text);
    EXPECT_EQ(searchMatchRanges(c.term, c.text), c.want);
  }
}

TEST(SearchMatching, HighlightColourByAppearance) {
  EXPECT_DOUBLE_EQ(searchHighlightColor(true).alpha, 0.40);
  const auto light = searchHighlightColor(false);
  EXPECT_DOUBLE_EQ(light.red, 0.55);
  EXPECT_DOUBLE_EQ(light.alpha, 0.45);
}

}  // namespace
}  // namespace zorel
