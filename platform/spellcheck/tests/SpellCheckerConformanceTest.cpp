#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/spellcheck/FakeSpellChecker.h"
#include "platform/spellcheck/HunspellSpellChecker.h"

namespace zorel::platform {
namespace {

bool systemDictionaryInstalled() {
  return std::filesystem::exists(std::string(HunspellSpellChecker::kSystemDictionaryDirectory) + "/en_US.dic");
}

// Both checkers agree on these words: the fake is seeded with the known ones.
class SpellCheckerConformance : public ::testing::TestWithParam<std::string> {
 protected:
  std::unique_ptr<SpellChecker> make() {
    if (GetParam() == "fake") return std::make_unique<FakeSpellChecker>(std::set<std::string, std::less<>>{"hey", "see", "don't", "you", "soon"});
    if (!systemDictionaryInstalled()) return nullptr;
    return std::make_unique<HunspellSpellChecker>();
  }
};

TEST_P(SpellCheckerConformance, FindsTheFirstMisspelling) {
  auto checker = make();
  if (!checker) GTEST_SKIP() << "hunspell-en-us is not installed (scripts/setup installs it)";
  EXPECT_TRUE(checker->isKnown("hey", "en"));
  EXPECT_TRUE(checker->isKnown("see you soon", "en"));
  EXPECT_TRUE(checker->isKnown("don't", "en"));
  EXPECT_TRUE(checker->isKnown("", "en"));
  EXPECT_TRUE(checker->isKnown("2024", "en"));
  EXPECT_FALSE(checker->isKnown("kubernetis", "en"));
  EXPECT_EQ(checker->checkSpelling("see qwzx you", 0, "en"), (MisspelledRange{4, 4}));
  EXPECT_EQ(checker->checkSpelling("qwzx see you", 4, "en"), std::nullopt);  // no wrapping
}

INSTANTIATE_TEST_SUITE_P(Checkers, SpellCheckerConformance, ::testing::Values("fake", "hunspell"),
                         [](const auto& info) { return info.param; });

TEST(HunspellSpellChecker, RejectsLowerCaseProperNounsAndUnknownDictionaries) {
  if (!systemDictionaryInstalled()) GTEST_SKIP() << "hunspell-en-us is not installed";
  HunspellSpellChecker checker;
  EXPECT_FALSE(checker.isKnown("paris", "en"));
  EXPECT_TRUE(checker.isKnown("Paris", "en"));
  EXPECT_THROW(checker.isKnown("x", "xx_YY"), SpellCheckerError);
  EXPECT_THROW(checker.isKnown("x", "../etc/passwd"), SpellCheckerError);
}

TEST(FakeSpellChecker, CountsQueries) {
  FakeSpellChecker fake({"word"});
  EXPECT_EQ(fake.queryCount(), 0);
  fake.isKnown("word", "en");
  fake.isKnown("other", "en");
  EXPECT_EQ(fake.queryCount(), 2);
}

}  // namespace
}  // namespace zorel::platform
