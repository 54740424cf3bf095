#include "textnorm/src/itn/de/DeText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace txnorm::de {
namespace {

TEST(GermanLoweredSpan, LowerCasesTrimsAndMapsPiecesBack) {
  struct Row {
    std::string span, lower, piece, original;
  };
  const std::vector<Row> rows = {
      {"  Zwei Millionen Euro ", "zwei millionen euro", "millionen", "Millionen"},
      {"ÄRGER über Öl", "ärger über öl", "öl", "Öl"},
      {"İSTANBUL Abends", "i̇stanbul abends", "abends", "Abends"},  // İ grows by one character
      {"ΟΔΟΣ Punkt", "οδος punkt", "punkt", "Punkt"},              // final sigma in context
      {"drei\tUhr", "drei\tuhr", "uhr", "Uhr"},
  };
  for (const Row& r : rows) {
    LoweredSpan span(r.span);
    ASSERT_EQ(span.text(), r.lower) << r.span;
    std::size_t at = span.text().find(r.piece);
    ASSERT_NE(at, std::string_view::npos) << r.span;
    EXPECT_EQ(span.original(span.text().substr(at, r.piece.size())), r.original) << r.span;
  }
}

TEST(GermanLoweredSpan, RecentSpansStayReadableWhileOthersAreRead) {
  LoweredSpan outer("Fünf Kilometer");
  LoweredSpan inner("Drei Viertel");
  LoweredSpan third("A");
  LoweredSpan fourth("B");
  LoweredSpan fifth("C");
  EXPECT_EQ(outer.text(), "fünf kilometer");
  EXPECT_EQ(outer.original(outer.text().substr(6)), "Kilometer");
  EXPECT_EQ(inner.text(), "drei viertel");
}

TEST(GermanText, NumbersAndWords) {
  EXPECT_EQ(to_decimal(0), "0");
  EXPECT_EQ(to_decimal(-42), "-42");
  Int128 min = static_cast<Int128>(static_cast<unsigned __int128>(1) << 127);
  EXPECT_EQ(to_decimal(min), "-170141183460469231731687303715884105728");
  EXPECT_EQ(to_decimal_pad2(5), "05");
  EXPECT_EQ(to_decimal_pad2(-5), "-5");
  EXPECT_EQ(to_decimal_pad2(123), "123");
  EXPECT_EQ(last_word("  drei viertel  "), "viertel");
  EXPECT_EQ(last_word("drei\u3000viertel"), "viertel");  // ideographic space
  EXPECT_EQ(last_word("   "), "");
  EXPECT_EQ(count_words("a b c d", 3), 3u);
  EXPECT_EQ(count_words(" a\u00A0b ", 5), 2u);  // no-break space

  WordCursor words("zwei-hundert  drei", true);
  std::vector<std::string_view> got;
  std::string_view w;
  while (words.next(w)) got.push_back(w);
  EXPECT_EQ(got, (std::vector<std::string_view>{"zwei", "hundert", "drei"}));
}

}  // namespace
}  // namespace txnorm::de
