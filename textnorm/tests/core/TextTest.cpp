#include "textnorm/src/lib/Text.h"

#include <gtest/gtest.h>

namespace txnorm {
namespace {

TEST(Text, ValidatesUtf8) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"caf\xC3\xA9", true},
      {"\xF0\x9F\x98\x80", true},          // U+1F600
      {"\xC3\x28", false},                  // bad continuation
      {"\xC0\xAF", false},                  // overlong '/'
      {"\xE0\x80\xAF", false},              // overlong, three bytes
      {"\xED\xA0\x80", false},              // surrogate U+D800
      {"\xF4\x90\x80\x80", false},          // above U+10FFFF
      {"\xE2\x82", false},                  // truncated
      {"\x80", false},                      // lone continuation
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim("\xE3\x80\x80 a b\xC2\xA0\t\n"), "a b");  // U+3000 ... U+00A0
  EXPECT_EQ(trim("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");  // U+200B is not white space
  EXPECT_EQ(trim(" \t "), "");
  EXPECT_EQ(trim_start("  a "), "a ");
  EXPECT_EQ(trim_end("  a \xE2\x80\xA8"), "  a");  // U+2028
}

TEST(Text, SplitsAtRunsOfWhiteSpace) {
  auto words = split_white_space("  one\t\ttwo\xE2\x80\x83three ");  // U+2003 em space
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0], "one");
  EXPECT_EQ(words[1], "two");
  EXPECT_EQ(words[2], "three");
}

TEST(Text, LowerCasesWithFullMappingAndFinalSigma) {
  EXPECT_EQ(lower_full("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82");  // ΟΔΟΣ -> οδος
  EXPECT_EQ(lower_full("\xC4\xB0"), "i\xCC\x87");  // İ lower-cases to two code points
  EXPECT_EQ(lower_full("MiXeD"), "mixed");
}

TEST(Text, CollapsesOnlySpaceRuns) {
  EXPECT_EQ(collapse_spaces("a   b\t\tc  "), "a b\t\tc ");
  EXPECT_EQ(replace_all("a``b``", "``", "\""), "a\"b\"");
}

}  // namespace
}  // namespace txnorm
