#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "textnorm/src/fst/engine/Grammar.h"
#include "textnorm/src/fst/mod/GrammarStore.h"
#include "textnorm/tools/testkit/ToyGrammars.h"

namespace txnorm {
namespace {

using testkit::FstSpec;

// Byte offsets of the header fields in a file without symbol tables:
// magic, "vector", "standard", version, flags, properties, start, states, arcs.
constexpr std::size_t kTypeAt = 4;
constexpr std::size_t kArcTypeAt = 14;
constexpr std::size_t kVersionAt = 26;
constexpr std::size_t kFlagsAt = 30;
constexpr std::size_t kStartAt = 42;
constexpr std::size_t kStatesAt = 50;
constexpr std::size_t kFirstStateAt = 66;

template <typename T>
void patch(std::string& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// Two states: 0 --a:b/0.5--> 1, state 1 final with weight 0.
std::string two_state_fst() {
  FstSpec spec;
  spec.num_states = 2;
  spec.finals = {{1, 0.0f}};
  spec.arcs = {{0, 'a', 'b', 0.5f, 1}};
  return testkit::write_fst(spec);
}

GrammarParse load(const std::string& bytes) {
  const std::string member = testkit::gzip_member(bytes, "test.fst");
  return fst_load_grammar(reinterpret_cast<const unsigned char*>(member.data()), member.size());
}

TEST(GrammarLoader, ReadsTheFacilitysOwnFiles) {
  GrammarParse parsed = load(two_state_fst());
  ASSERT_TRUE(parsed.grammar) << parsed.error;
  GrammarStats stats = grammar_stats(*parsed.grammar);
  EXPECT_EQ(stats.states, 2);
  EXPECT_EQ(stats.arcs, 1);
  EXPECT_EQ(stats.start, 0);
  EXPECT_EQ(grammar_final_weight(*parsed.grammar, 0), std::nullopt);
  EXPECT_EQ(grammar_final_weight(*parsed.grammar, 1), 0.0f);
  EXPECT_EQ(fst_apply(*parsed.grammar, "a"), "b");
}

TEST(GrammarLoader, FinalWeightsOtherThanInfinityMakeFinalStates) {
  FstSpec spec;
  spec.num_states = 3;
  spec.finals = {{0, 2.5f}, {1, std::numeric_limits<float>::infinity()}, {2, -1.0f}};
  GrammarParse parsed = parse_grammar_binary(testkit::write_fst(spec));
  ASSERT_TRUE(parsed.grammar) << parsed.error;
  EXPECT_EQ(grammar_final_weight(*parsed.grammar, 0), 2.5f);
  EXPECT_EQ(grammar_final_weight(*parsed.grammar, 1), std::nullopt);
  EXPECT_EQ(grammar_final_weight(*parsed.grammar, 2), -1.0f);
}

TEST(GrammarLoader, SkipsSymbolTables) {
  FstSpec spec;
  spec.num_states = 2;
  spec.finals = {{1, 0.0f}};
  spec.arcs = {{0, 'a', 'a', 0.0f, 1}};
  spec.with_symbol_tables = true;
  GrammarParse parsed = parse_grammar_binary(testkit::write_fst(spec));
  ASSERT_TRUE(parsed.grammar) << parsed.error;
  EXPECT_EQ(fst_apply(*parsed.grammar, "a"), "a");
}

TEST(GrammarLoader, AcceptsAnEmptyTransducerWithoutStart) {
  FstSpec spec;
  spec.start = -1;
  spec.num_states = 0;
  GrammarParse parsed = parse_grammar_binary(testkit::write_fst(spec));
  ASSERT_TRUE(parsed.grammar) << parsed.error;
  EXPECT_EQ(fst_apply(*parsed.grammar, "a"), std::nullopt);
}

TEST(GrammarLoader, RejectsBadTransducerFiles) {
  const std::string good = two_state_fst();
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, auto mutate, const char* reason) {
    std::string bytes = good;
    mutate(bytes);
    cases.push_back({what, bytes, reason});
  };
  add("magic", [](std::string& b) { patch<std::int32_t>(b, 0, 0x12345678); }, "bad magic");
  add("type", [](std::string& b) { b[kTypeAt + 4] = 'V'; }, "not \"vector\"");
  add("arc type", [](std::string& b) { b[kArcTypeAt + 4] = 'S'; }, "not \"standard\"");
  add("version 1", [](std::string& b) { patch<std::int32_t>(b, kVersionAt, 1); }, "unsupported file version");
  add("flags", [](std::string& b) { patch<std::int32_t>(b, kFlagsAt, 8); }, "unsupported header flags");
  add("symbol flag without table", [](std::string& b) { patch<std::int32_t>(b, kFlagsAt, 1); }, "symbol table");
  add("start", [](std::string& b) { patch<std::int64_t>(b, kStartAt, 2); }, "start state");
  add("huge state count", [](std::string& b) { patch<std::int64_t>(b, kStatesAt, std::int64_t{1} << 60); },
      "exceeds the data");
  add("negative state count", [](std::string& b) { patch<std::int64_t>(b, kStatesAt, -3); }, "exceeds the data");
  add("huge arc count", [](std::string& b) { patch<std::int64_t>(b, kFirstStateAt + 4, std::int64_t{1} << 40); },
      "exceeds the data");
  add("destination", [](std::string& b) { patch<std::int32_t>(b, kFirstStateAt + 12 + 12, 7); }, "missing state");
  add("negative label", [](std::string& b) { patch<std::int32_t>(b, kFirstStateAt + 12, -5); }, "negative label");
  add("NaN weight", [](std::string& b) { patch<float>(b, kFirstStateAt + 12 + 8, std::numeric_limits<float>::quiet_NaN()); },
      "NaN");
  add("truncated", [](std::string& b) { b.resize(b.size() - 3); }, "truncated");
  add("header only", [](std::string& b) { b.resize(20); }, "truncated");
  add("empty", [](std::string& b) { b.clear(); }, "too short");
  for (const Case& c : cases) {
    GrammarParse parsed = load(c.bytes);
    EXPECT_FALSE(parsed.grammar) << c.what;
    EXPECT_EQ(parsed.error.rfind("bundled grammar is valid OpenFST binary: ", 0), 0u) << c.what << ": " << parsed.error;
    EXPECT_NE(parsed.error.find(c.reason), std::string::npos) << c.what << ": " << parsed.error;
  }
}

TEST(GrammarLoader, RejectsBadGzip) {
  const std::string member = testkit::gzip_member(two_state_fst(), "x.fst");
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string crc = member;
  crc[crc.size() - 6] ^= 0x5A;  // inside the CRC-32
  std::string length = member;
  length[length.size() - 2] ^= 0x01;  // inside the length trailer
  std::string body = member;
  body[member.size() / 2] ^= 0xFF;
  const Case cases[] = {
      {"crc", crc},
      {"length", length},
      {"truncated", member.substr(0, member.size() - 10)},
      {"not gzip", "plain text, not compressed"},
      {"empty", ""},
      {"corrupt body", body},
  };
  for (const Case& c : cases) {
    GrammarParse parsed =
        fst_load_grammar(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
    EXPECT_FALSE(parsed.grammar) << c.what;
    EXPECT_EQ(parsed.error.rfind("bundled grammar is valid gzip: ", 0), 0u) << c.what << ": " << parsed.error;
  }
}

TEST(GrammarLoader, CapsInflation) {
  const std::string zeros(1 << 20, '\0');
  const std::string member = testkit::gzip_member(zeros, "bomb.fst");
  GrammarParse parsed =
      fst_load_grammar(reinterpret_cast<const unsigned char*>(member.data()), member.size(), 64 * 1024);
  EXPECT_FALSE(parsed.grammar);
  EXPECT_NE(parsed.error.find("exceeds"), std::string::npos) << parsed.error;
}

TEST(GrammarStore, EmptySlotsGiveNoGrammar) {
  // This test program carries no grammar files.
  EXPECT_FALSE(grammar_slot_filled(GrammarId::fr_classify));
  EXPECT_EQ(grammar_for(GrammarId::fr_classify), nullptr);
  EXPECT_TRUE(grammar_slot_filled(GrammarId::fr_classify));
  EXPECT_EQ(grammar_load_error(GrammarId::fr_classify), "");
  EXPECT_EQ(grammar_file_name(GrammarId::hi_postprocess), "hi_postprocess.fst");
}

}  // namespace
}  // namespace txnorm
