#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "textnorm/src/fst/engine/Grammar.h"
#include "textnorm/tools/testkit/ToyGrammars.h"

namespace txnorm {
namespace {

using testkit::FstSpec;

std::shared_ptr<const Grammar> parse(const std::string& bytes) {
  GrammarParse parsed = parse_grammar_binary(bytes);
  EXPECT_TRUE(parsed.grammar) << parsed.error;
  return parsed.grammar;
}

TEST(FstApply, WritesTheBestPathsOutput) {
  auto g = parse(testkit::string_map_fst({
      {"abc", "xyz", 0.0f},
      {"ab", "short", 0.0f},
      {"cost", "high", 2.0f},
      {"cost", "low", 1.0f},
      {"caf\xC3\xA9", "coffee", 0.0f},
      {"e", "\xC3\xA9t\xC3\xA9", 0.0f},
  }));
  ASSERT_TRUE(g);
  struct Case {
    const char* in;
    std::optional<std::string> out;
  };
  const Case cases[] = {
      {"abc", "xyz"},
      {"ab", "short"},
      {"cost", "low"},                  // the lower total weight wins
      {"caf\xC3\xA9", "coffee"},        // matched byte by byte
      {"e", "\xC3\xA9t\xC3\xA9"},
      {"abcd", std::nullopt},           // no path
      {"", std::nullopt},               // the empty string is not accepted
      {"caf\xC3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(fst_apply(*g, c.in), c.out) << c.in;
}

TEST(FstApply, EmptyOutputIsNoResult) {
  auto g = parse(testkit::string_map_fst({{"", "", 0.0f}, {"quiet", "", 0.0f}}));
  ASSERT_TRUE(g);
  EXPECT_EQ(fst_apply(*g, ""), std::nullopt);
  EXPECT_EQ(fst_apply(*g, "quiet"), std::nullopt);
}

TEST(FstApply, EqualTotalsGoToTheLowerNumberedFinalState) {
  // Two equal-weight finals: the lower-numbered one (reached by the first arc) wins.
  FstSpec finals;
  finals.num_states = 3;
  finals.finals = {{1, 0.0f}, {2, 0.0f}};
  finals.sort_arcs = false;  // already sorted; keep the order of equal labels
  finals.arcs = {{0, 'a', 'x', 0.0f, 1}, {0, 'a', 'y', 0.0f, 2}};
  auto g = parse(testkit::write_fst(finals));
  ASSERT_TRUE(g);
  EXPECT_EQ(fst_apply(*g, "a"), "x");
  finals.arcs = {{0, 'a', 'y', 0.0f, 2}, {0, 'a', 'x', 0.0f, 1}};
  g = parse(testkit::write_fst(finals));
  ASSERT_TRUE(g);
  EXPECT_EQ(fst_apply(*g, "a"), "y");
}

TEST(FstApply, PartialMultiByteOutputBecomesReplacementCharacter) {
  // Writes only the lead byte of "é" (0xC3 0xA9) and then "!".
  FstSpec spec;
  spec.num_states = 3;
  spec.finals = {{2, 0.0f}};
  spec.arcs = {{0, 'x', 0xC3, 0.0f, 1}, {1, 0, '!', 0.0f, 2}};
  auto g = parse(testkit::write_fst(spec));
  ASSERT_TRUE(g);
  EXPECT_EQ(fst_apply(*g, "x"), "\xEF\xBF\xBD!");
}

TEST(FstApply, UnsortedGrammarArcsStillMatchCorrectly) {
  FstSpec spec;
  spec.num_states = 2;
  spec.finals = {{1, 0.0f}};
  spec.arcs = {{0, 'z', 'Z', 0.0f, 1}, {0, 'a', 'A', 0.0f, 1}};
  spec.sort_arcs = false;
  auto g = parse(testkit::write_fst(spec));
  ASSERT_TRUE(g);
  // Composition then matches on the input text's side, which is always sorted.
  EXPECT_EQ(fst_apply(*g, "a"), "A");
  EXPECT_EQ(fst_apply(*g, "z"), "Z");
  EXPECT_EQ(fst_apply(*g, "b"), std::nullopt);
}

TEST(FstApply, CyclicCompositionsEnd) {
  // An epsilon-input loop with a negative weight writes "x" forever; the
  // search must still end.
  FstSpec spec;
  spec.num_states = 2;
  spec.finals = {{1, 0.0f}};
  spec.arcs = {{0, 0, 'x', -1.0f, 0}, {0, 'a', 'a', 0.0f, 1}};
  auto g = parse(testkit::write_fst(spec));
  ASSERT_TRUE(g);
  auto out = fst_apply(*g, "a");
  ASSERT_TRUE(out);
  EXPECT_NE(out->find('a'), std::string::npos);
}

TEST(FstApply, ConcurrentCallsOnOneGrammarAgreeWithSequentialOnes) {
  auto g = parse(testkit::toy_verbalize_en());
  ASSERT_TRUE(g);
  const std::vector<std::string> inputs = {
      " tokens {  cardinal { integer: \"123\"  }  } ",
      " tokens { name: \"hello\"  } ",
      " tokens {  time { minutes: \"05\" hours: \"11\"  }  } ",
      " tokens {  time { hours: \"11\" minutes: \"05\"  }  } ",
  };
  std::vector<std::optional<std::string>> expected;
  for (const auto& in : inputs) expected.push_back(fst_apply(*g, in));
  EXPECT_EQ(expected[0], "one two three ");
  EXPECT_EQ(expected[1], "hello");
  EXPECT_EQ(expected[2], "05 past 11");
  EXPECT_EQ(expected[3], std::nullopt);

  std::vector<std::thread> threads;
  std::vector<int> mismatches(6, 0);
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
          if (fst_apply(*g, inputs[i]) != expected[i]) ++mismatches[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(6, 0));
}

}  // namespace
}  // namespace txnorm
