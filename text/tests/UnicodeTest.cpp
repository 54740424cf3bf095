#include "text/Unicode.h"
#include "text/Regex.h"

#include <gtest/gtest.h>

#include <thread>
#include <unicode/uregex.h>

namespace zorel::text {
namespace {

TEST(Unicode, CanonicalForms) {
  const std::string composed = "\xC3\x91";     // Ñ
  const std::string decomposed = "N\xCC\x83";  // N + combining tilde
  EXPECT_EQ(nfc(decomposed), composed);
  EXPECT_EQ(nfd(composed), decomposed);
  EXPECT_TRUE(canonicallyEqual(composed, decomposed));
  EXPECT_FALSE(canonicallyEqual("N", composed));
}

TEST(Unicode, GraphemeClusters) {
  EXPECT_EQ(graphemeCount(""), 0u);
  EXPECT_EQ(graphemeCount("abc"), 3u);
  EXPECT_EQ(graphemeCount("a\r\nb"), 3u);
  EXPECT_EQ(graphemeCount("N\xCC\x83o"), 2u);
  EXPECT_EQ(graphemeCount("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 1u);  // thumbs up + skin tone
  auto gs = graphemes("e\xCC\x81x");
  ASSERT_EQ(gs.size(), 2u);
  EXPECT_EQ(gs[0], "e\xCC\x81");
}

TEST(Unicode, FullLocaleFreeCaseMapping) {
  EXPECT_EQ(uppercased("stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(lowercased("\xC3\x84pfel"), "\xC3\xA4pfel");
  EXPECT_EQ(uppercased("i"), "I");  // no Turkish dotted capital
}

TEST(Unicode, CharacterProperties) {
  EXPECT_TRUE(isWhiteSpace("\xC2\xA0"));   // no-break space
  EXPECT_TRUE(isWhiteSpace("\xE2\x80\xA8"));  // line separator
  EXPECT_FALSE(isWhiteSpace("\xE2\x80\x8B"));  // zero-width space is not White_Space
  EXPECT_TRUE(isLetter("\xC3\xA9"));
  EXPECT_TRUE(isNumber("\xD9\xA3"));  // Arabic-Indic three
  EXPECT_TRUE(isUppercase("A"));
  EXPECT_TRUE(isUppercase("\xC3\x91"));
  EXPECT_TRUE(isUppercase("N\xCC\x83"));
  EXPECT_FALSE(isUppercase("1"));
  EXPECT_TRUE(isLowercase("\xC3\x9F"));
  EXPECT_EQ(trimWhiteSpace(" \t\nhi there\xC2\xA0\n"), "hi there");
  EXPECT_EQ(trimWhiteSpace("  "), "");
  // Tabs and space separators go; line breaks stay.
  EXPECT_EQ(trimHorizontalSpace("\t\xE2\x80\x83 hi\n \xC2\xA0"), "hi\n");
  EXPECT_EQ(trimHorizontalSpace(" \t "), "");
  for (char32_t c : {U'.', U'-', U'\u2014', U'\u00BF', U'\u300C', U'_'}) EXPECT_TRUE(isPunctuationScalar(c)) << static_cast<unsigned>(c);
  for (char32_t c : {U'a', U'+', U'$', U' ', U'1'}) EXPECT_FALSE(isPunctuationScalar(c)) << static_cast<unsigned>(c);
}

TEST(Regex, CompilesOnceAcrossThreads) {
  static const Regex re("(?<![\\p{L}])u+m+\\b", UREGEX_CASE_INSENSITIVE);
  std::vector<std::thread> threads;
  std::atomic<int> hits{0};
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&] {
      if (re.find(std::string_view("well UMM ok"))) ++hits;
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(hits.load(), 8);
  EXPECT_EQ(re.replaceAll(std::string_view("um yes umm"), "-"), "- yes -");
}

TEST(Regex, BadPatternThrowsInsteadOfEndingTheProcess) {
  const Regex bad("(unclosed");
  EXPECT_THROW(bad.find(std::string_view("x")), std::logic_error);
}

}  // namespace
}  // namespace zorel::text
