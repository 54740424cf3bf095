#include "textnorm/src/fst/driver/GrammarDriver.h"

#include <gtest/gtest.h>

#include <string>

#include "textnorm/src/fst/mod/GrammarStore.h"
#include "textnorm/tools/testkit/ToyGrammars.h"

namespace txnorm {
namespace {

std::shared_ptr<const Grammar> parse(const std::string& bytes) {
  GrammarParse parsed = parse_grammar_binary(bytes);
  EXPECT_TRUE(parsed.grammar) << parsed.error;
  return parsed.grammar;
}

class GrammarDriverTest : public ::testing::Test {
 protected:
  std::shared_ptr<const Grammar> classify = parse(testkit::toy_classify_en());
  std::shared_ptr<const Grammar> verbalize = parse(testkit::toy_verbalize_en());
  std::shared_ptr<const Grammar> post = parse(testkit::toy_postprocess_en());

  std::string run(std::string_view text, std::string_view separator = " ", bool with_post = true) {
    return fst_tn_driver(*classify, *verbalize, with_post ? post.get() : nullptr, text, separator);
  }
};

TEST_F(GrammarDriverTest, ClassifiesVerbalizesAndPostProcesses) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"23 apples", "two three apples"},
      {"It is 12:30 now", "It is 30 past 12 now"},  // accepted only minutes first
      {"call 101", "call one oh one"},              // post-process: zero -> oh
      {"Wait , 7 cats !", "Wait , seven cats !"},   // spacing follows the input
      {"Wait, 7 cats!", "Wait, seven cats!"},
      {"no path @ here", "no path @ here"},         // classify has no path: unchanged
      {"  spaced  ", "  spaced  "},                 // no path either: not even trimmed
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.in), c.out) << c.in;
  EXPECT_EQ(run("call 101", " ", false), "call one zero one");
}

TEST_F(GrammarDriverTest, EmptySeparatorConcatenatesPieces) {
  EXPECT_EQ(run("12:30 ok", ""), "30 past 12ok");
  EXPECT_EQ(run("5 ok", ""), "five ok");  // the piece's own trailing space stays (collapsed)
}

TEST(GrammarDriver, TokensNoCandidateAcceptsAreDropped) {
  auto classify = parse(testkit::string_map_fst({
      {"x y", "tokens { unknown: \"x\" } tokens { name: \"y\" } ", 0.0f},
      {"q", "@@@ not tagged", 0.0f},
  }));
  auto verbalize = parse(testkit::string_map_fst({{" tokens { name: \"y\"  } ", "why", 0.0f}}));
  ASSERT_TRUE(classify && verbalize);
  EXPECT_EQ(fst_tn_driver(*classify, *verbalize, nullptr, "x y", " "), "why");
  // Classify output with no field at all gives the empty text.
  EXPECT_EQ(fst_tn_driver(*classify, *verbalize, nullptr, "q", " "), "");
}

TEST(GrammarDriver, OnlyTheJoinedPiecesAreTrimmed) {
  auto classify = parse(testkit::string_map_fst({{"ab", "tokens { name: \"ab\" } ", 0.0f}}));
  auto verbalize = parse(testkit::string_map_fst({{" tokens { name: \"ab\"  } ", "  ab  ", 0.0f}}));
  auto post = parse(testkit::string_map_fst({{"ab", "  ab   ", 0.0f}}));
  ASSERT_TRUE(classify && verbalize && post);
  EXPECT_EQ(fst_tn_driver(*classify, *verbalize, nullptr, "ab", " "), "ab");
  EXPECT_EQ(fst_tn_driver(*classify, *verbalize, post.get(), "ab", " "), " ab ");
}

TEST(PunctuationSpacing, FollowsTheReference) {
  struct Case {
    const char* reference;
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"a ,b", "a, b", "a ,b"},
      {"x (y) z", "x ( y ) z", "x (y) z"},
      {"say ``hi\"", "say \" hi\"", "say \"hi\""},
      {"no marks", "no  marks", "no marks"},
      {"a.b", "a. b", "a.b"},
      // Unequal counts: an occurrence is adjusted only beside matching neighbours.
      {"x, y z", "x , y , z", "x, y , z"},
      {"\xC3\xA9 ,", "\xC3\xA9,", "\xC3\xA9 ,"},
  };
  for (const Case& c : cases) EXPECT_EQ(match_punctuation_spacing(c.reference, c.text), c.want) << c.reference;
}

TEST(GrammarEntries, WithoutGrammarFilesTheTextComesBackUnchanged) {
  // This test program carries no grammar files.
  for (Language lang : {Language::en, Language::de, Language::es, Language::fr, Language::hi, Language::ja,
                        Language::zh}) {
    EXPECT_EQ(fst_tn("It costs $4.50 today.", lang), "It costs $4.50 today.");
  }
  EXPECT_EQ(fst_tn_en("  x  "), "  x  ");
}

}  // namespace
}  // namespace txnorm
