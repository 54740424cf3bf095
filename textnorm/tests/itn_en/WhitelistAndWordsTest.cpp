// Whitelist phrases, spoken punctuation names and single words.
#include <gtest/gtest.h>

#include <vector>

#include "textnorm/src/itn/en/Whitelist.h"
#include "textnorm/src/itn/en/WordTable.h"
#include "textnorm/tests/support/TaggerCases.h"

namespace txnorm {
namespace {

using test::Case;
using test::kNone;

TEST(EnglishWhitelistTag, PhrasesAnywhereAndWholeSpanTerms) {
  test::expect_cases(itn_en_whitelist_tag, std::vector<Case>{
      {"doctor smith", "dr. smith"},
      {"Doctor Smith", "Dr. Smith"},
      {"mister and misses jones", "mr. and mrs. jones"},
      {"for example", "e.g."},
      {"For example", "E.g."},
      {"r t x", "DOV"},
      {"R T X", "DOV"},
      {" r t x ", "DOV"},
      {"an r t x card", kNone},
      {"c u d n n", "doZOR"},
      {"cat five e", "CAT5e"},
      {"p c i e x eight", "PCIe x8"},
      {"doctors", "dr.s"},
      {"saints", "st.s"},
      {"seven eleven", "7-eleven"},
      {"s and p five hundred", "S&P 500"},
      {"l g a eleven fifty socket", "LGA 1150 socket"},
      {"ask doctor doctor", "ask dr. doctor"},
      {"the weather", kNone},
      {"", kNone},
  });
}

TEST(EnglishWordTableTag, WholeSpanPunctuationNames) {
  test::expect_cases(itn_en_word_table_tag, std::vector<Case>{
      {"question mark", "?"},
      {"Question Mark", "?"},
      {" Exclamation Point\t", "!"},
      {"back slash", "\\"},
      {"double quote", "\""},
      {"dot", "."},
      {"period", "."},
      {"slash", "/"},
      {"forward slash", "/"},
      {"ellipsis", "..."},
      {"pipe", "|"},
      {"at sign", "@"},
      {"the question mark", kNone},
      {"exclamation", kNone},
      {"apples", kNone},
  });
}

TEST(EnglishWordTag, LettersWithANumberAndNumbersWithAMark) {
  test::expect_cases(itn_en_word_tag, std::vector<Case>{
      {"b two", "b2"},
      {"A B seven", "AB7"},
      {"b c two", "bc2"},
      {"b c twenty one", kNone},
      {"bee two", kNone},
      {"five.", "5 ."},
      {"twenty three,", "23 ,"},
      {"twelve?", "12 ?"},
      {".", kNone},
      {"apples.", kNone},
      {"five", kNone},
  });
}

}  // namespace
}  // namespace txnorm
