#include "processing/PhoneticMatcher.h"

#include <gtest/gtest.h>

namespace zorel {
namespace {

using PM = PhoneticMatcher;
using Level = PM::ConfidenceLevel;

TEST(PhoneticMatcher, Keys) {
  const struct {
    const char* word;
    const char* primary;
    const char* alternate;  // nullptr: none
  } cases[] = {
      {"Smith", "SM0", "SMT"},   {"Smyth", "SM0", "SMT"},       {"Knight", "NT", nullptr}, {"Gnome", "NM", nullptr},
      {"Wright", "RT", nullptr}, {"Schmidt", "XMTT", "SKMTT"},  {"Xavier", "SFR", nullptr}, {"George", "JRJ", "KRK"},
      {"Chaos", "KS", nullptr},  {"Laugh", "LF", nullptr},      {"Ghost", "KST", nullptr}, {"Whale", "AL", nullptr},
      {"\u00DF", "S", nullptr},  {"", "", nullptr},             {"123", "", nullptr},      {"!?", "", nullptr},
      {"\u00D1o", "N", nullptr}, {"N\u0303o", "N", nullptr},    {"Edge", "AJ", nullptr},   {"Kubernetes", "KPRNTS", nullptr},
  };
  for (const auto& c : cases) {
    PM::Keys expected{c.primary, c.alternate ? std::optional<std::string>(c.alternate) : std::nullopt};
    EXPECT_EQ(PM::doubleMetaphone(c.word), expected) << c.word;
  }
}

TEST(PhoneticMatcher, SoundsAlike) {
  EXPECT_TRUE(PM::soundsAlike("Smith", "Smyth"));
  EXPECT_TRUE(PM::soundsAlike("cooper netties", "Kubernetes"));
  EXPECT_TRUE(PM::soundsAlike("123", "!"));
  EXPECT_FALSE(PM::soundsAlike("cat", "dog"));
  EXPECT_EQ(PM::soundsAlike("Kubernetes", "cooper  netties"), PM::soundsAlike("cooper  netties", "Kubernetes"));
}

TEST(PhoneticMatcher, Similarity) {
  const struct {
    const char* a;
    const char* b;
    std::int64_t distance;
    bool phonetic;
    double score;
    Level level;
  } cases[] = {
      {"teh", "the", 2, true, 0.5, Level::high},
      {"abc", "abc", 0, true, 1.15, Level::high},
      {"cat", "dog", 3, false, 0.0, Level::low},
      {"  ", "word", 4, false, 0.0, Level::low},
      {"b2b", "b to b", 2, false, 0.6 * (1 - 2.0 / 4) + (1 + 1) / 3.5 * 0.15, Level::low},
      {"post grass", "postgres", 2, true, 0.25 + 0.6 * (1 - 2.0 / 9) + (6 + 1) / 8.5 * 0.15, Level::high},
  };
  for (const auto& c : cases) {
    for (bool swapped : {false, true}) {
      auto s = swapped ? PM::similarity(c.b, c.a) : PM::similarity(c.a, c.b);
      EXPECT_EQ(s.editDistance, c.distance) << c.a << " / " << c.b;
      EXPECT_EQ(s.phoneticMatch, c.phonetic) << c.a << " / " << c.b;
      EXPECT_NEAR(s.normalizedSimilarity, c.score, 1e-9) << c.a << " / " << c.b;
      EXPECT_EQ(s.confidence, c.level) << c.a << " / " << c.b;
    }
  }
}

TEST(PhoneticMatcher, CountsCharactersUnderCanonicalEquivalence) {
  EXPECT_EQ(PM::levenshteinDistance("\u00D1and\u00FA", "N\u0303andu\u0301"), 0);
  EXPECT_EQ(PM::levenshteinDistance("", "abc"), 3);
  EXPECT_EQ(PM::levenshteinDistance("kitten", "sitting"), 3);
  EXPECT_EQ(PM::commonSuffixLength("walking", "talking"), 6);
  EXPECT_FALSE(PM::allowsPhoneticComparison("  ", "word"));
  EXPECT_FALSE(PM::allowsPhoneticComparison("b2b", "btob"));
  EXPECT_TRUE(PM::allowsPhoneticComparison("caf\u00E9", "cafe"));
}

}  // namespace
}  // namespace zorel
