// Every pass returns its input byte for byte when no rule applies: random
// texts of distinct plain words, punctuation, tabs and line breaks, with
// composed and decomposed spellings of the same words.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "processing/ContinuousDictationBoundaryFormatter.h"
#include "processing/DictionaryPostProcessor.h"
#include "processing/LocalStyleFormatter.h"
#include "processing/NumberWordDigitConverter.h"
#include "processing/PhoneticMatcher.h"
#include "processing/SelfCorrectionResolver.h"
#include "processing/TranscriptCleanup.h"
#include "text/Unicode.h"

namespace zorel {
namespace {

const std::vector<std::string>& pool() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w{"alpha",  "bravo",  "charlie", "delta", "echo",   "foxtrot", "golf",  "hotel",
                               "india",  "juliet", "kilo",    "lima",  "mike",   "oscar",   "papa",  "quebec",
                               "romeo",  "sierra", "tango",   "victor", "whiskey", "xray",  "yankee", "zulu",
                               "Paris",  "London", "kettle",  "window", "garden", "stone",   "river", "cloud"};
    // Composed and decomposed twins.
    for (const char* s : {"caf\u00E9", "na\u00EFve", "\u00C5ngstr\u00F6m", "pi\u00F1ata"}) {
      w.push_back(s);
      w.push_back(text::nfd(s));
    }
    return w;
  }();
  return words;
}

std::string randomText(std::mt19937& rng) {
  static const std::vector<std::string> marks{"", "", "", ",", ".", ";", "!", "?", ":", ")", "\""};
  static const std::vector<std::string> gaps{" ", " ", " ", "  ", "\t", "\n", " \n ", " \u2014 ", " ( "};
  std::vector<std::string> words = pool();
  std::shuffle(words.begin(), words.end(), rng);
  const std::size_t n = 1 + rng() % 12;
  std::string s;
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0) s += gaps[rng() % gaps.size()];
    s += words[k] + marks[rng() % marks.size()];
  }
  return s;
}

TEST(UnchangedTextProperty, PassesReturnTheirInputWhenNoRuleApplies) {
  platform::NotificationCenter center{[](std::function<void()>) {}, [] { return true; }};
  auto dictionary = std::make_shared<FakePostProcessingDictionary>();
  dictionary->addEntry("k", "kubectl", "manual", {"cube control", "zzyzx"});
  DictionaryPostProcessor post(dictionary, [] { return true; }, center);
  std::mt19937 rng(20261218);
  for (int round = 0; round < 400; ++round) {
    const std::string s = randomText(rng);
    EXPECT_EQ(NumberWordDigitConverter::convert(s, {"Twenty One Pilots"}), s);
    EXPECT_EQ(TranscriptCleanup::removeFillers(s), s);
    EXPECT_EQ(SelfCorrectionResolver::resolve(s), s);
    EXPECT_EQ(post.apply(s, std::nullopt, std::nullopt, true, true, true).text, s);
    EXPECT_EQ(LocalStyleFormatter::format(s, WritingStyle::standard, {}), s);
    EXPECT_EQ(LocalStyleFormatter::format(s, WritingStyle::formal, {}), s);
    EXPECT_EQ(ContinuousDictationBoundaryFormatter::adjustLeadingCase(s, true, {}, std::nullopt), s);
  }
}

TEST(UnchangedTextProperty, CanonicallyEquivalentSpellingsCompareEqual) {
  platform::NotificationCenter center{[](std::function<void()>) {}, [] { return true; }};
  auto dictionary = std::make_shared<FakePostProcessingDictionary>();
  dictionary->addEntry("c", "Caf\u00E9 Nero", "manual", {"caf\u00E9 noir"});
  DictionaryPostProcessor post(dictionary, [] { return true; }, center);
  for (const char* word : {"caf\u00E9", "na\u00EFve", "\u00C5ngstr\u00F6m", "pi\u00F1ata"}) {
    const std::string composed = word, decomposed = text::nfd(word);
    ASSERT_NE(composed, decomposed);
    const auto s = PhoneticMatcher::similarity(composed, decomposed);
    EXPECT_EQ(s.editDistance, 0) << word;
    EXPECT_EQ(PhoneticMatcher::doubleMetaphone(composed), PhoneticMatcher::doubleMetaphone(decomposed));
  }
  EXPECT_EQ(post.apply("meet at " + text::nfd("caf\u00E9") + " noir", std::nullopt, std::nullopt, true, true, true).text,
            "meet at Caf\u00E9 Nero");
  // A decomposed dictionary word is already a dictionary word: left alone.
  EXPECT_EQ(post.apply(text::nfd("Caf\u00E9 Nero"), std::nullopt, std::nullopt, true, true, true).text,
            text::nfd("Caf\u00E9 Nero"));
}

}  // namespace
}  // namespace zorel
