// The C interface of the shipped library: argument checks, ownership, language
// codes and custom rules. The language rules of this build may change what a
// text becomes, so these tests pin the contract rather than rule outputs.
#include "txnorm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// Takes ownership of a result; "<null>" for NULL.
std::string take(char* s) {
  if (!s) return "<null>";
  std::string out = s;
  txnorm_string_free(s);
  return out;
}

class CInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override { txnorm_custom_rules_clear(); }
  void TearDown() override { txnorm_custom_rules_clear(); }
};

const char* const kBadUtf8 = "caf\xC3\x28";

TEST_F(CInterfaceTest, NullAndInvalidUtf8ArgumentsGiveNull) {
  for (const char* bad : {static_cast<const char*>(nullptr), kBadUtf8}) {
    EXPECT_EQ(txnorm_itn(bad), nullptr);
    EXPECT_EQ(txnorm_itn_with_options(bad, 0, 0, 0), nullptr);
    EXPECT_EQ(txnorm_itn_lang(bad, "en"), nullptr);
    EXPECT_EQ(txnorm_itn_lang("x", bad), nullptr);
    EXPECT_EQ(txnorm_itn_light(bad, 1, 1), nullptr);
    EXPECT_EQ(txnorm_itn_whole(bad), nullptr);
    EXPECT_EQ(txnorm_tn(bad, "en"), nullptr);
    EXPECT_EQ(txnorm_tn("x", bad), nullptr);
    EXPECT_EQ(txnorm_tn_rules(bad, "en"), nullptr);
    EXPECT_EQ(txnorm_tn_rules("x", bad), nullptr);
    EXPECT_EQ(txnorm_tn_rules_en(bad), nullptr);
    EXPECT_EQ(txnorm_tn_rules_span(bad, "en"), nullptr);
    EXPECT_EQ(txnorm_tn_rules_with_span(bad, "en", 3), nullptr);
    EXPECT_EQ(txnorm_tn_en_span(bad), nullptr);
    EXPECT_EQ(txnorm_tn_en_with_span(bad, 3), nullptr);
  }
}

TEST_F(CInterfaceTest, BlankTextGivesEmptyStringNotNull) {
  for (const char* blank : {"", "   ", "\t\n\xE3\x80\x80"}) {
    EXPECT_EQ(take(txnorm_itn(blank)), "");
    EXPECT_EQ(take(txnorm_itn_lang(blank, "fr")), "");
    EXPECT_EQ(take(txnorm_itn_whole(blank)), "");
    EXPECT_EQ(take(txnorm_tn_en_span(blank)), "");
    EXPECT_EQ(take(txnorm_tn_rules(blank, "de")), "");
  }
}

TEST_F(CInterfaceTest, FallbacksForUnknownLanguageCodes) {
  const char* text = "meet me at  5 pm, okay?";
  for (const char* code : {"xx", "EN", "", "en-US", "english"}) {
    EXPECT_EQ(txnorm_tn(text, code), nullptr) << code;
    EXPECT_EQ(take(txnorm_itn_lang(text, code)), take(txnorm_itn(text))) << code;
    EXPECT_EQ(take(txnorm_tn_rules(text, code)), take(txnorm_tn_rules_en(text))) << code;
    EXPECT_EQ(take(txnorm_tn_rules_span(text, code)), take(txnorm_tn_en_span(text))) << code;
  }
  for (const char* code : {"en", "de", "es", "fr", "hi", "ja", "zh"}) {
    EXPECT_NE(take(txnorm_tn(text, code)), "<null>") << code;
  }
}

TEST_F(CInterfaceTest, SpanArguments) {
  const char* text = "one two three four five";
  EXPECT_EQ(take(txnorm_itn_with_options(text, 0, 0, 0)), take(txnorm_itn(text)));
  EXPECT_EQ(take(txnorm_itn_with_options(text, 0, 16, 0)), take(txnorm_itn(text)));
  EXPECT_EQ(take(txnorm_tn_rules_with_span(text, "fr", 0)), take(txnorm_tn_rules_with_span(text, "fr", 1)));
  EXPECT_EQ(take(txnorm_tn_en_with_span(text, 0)), take(txnorm_tn_en_with_span(text, 1)));
  EXPECT_EQ(take(txnorm_tn_rules_with_span(text, "en", 16)), take(txnorm_tn_en_span(text)));
  // The largest span once reserved that many entries and ended the process;
  // beyond the text's tokens (and beyond 32) every limit reads the same.
  const char* spoken = "call me at seven thirty pm about the twenty three dollars";
  const char* written = "Call me at 7:30 pm about the $23";
  for (std::uint32_t largest : {0xFFFFFFFFu, 1000000u}) {
    EXPECT_EQ(take(txnorm_itn_with_options(spoken, 0, largest, 0)), take(txnorm_itn_with_options(spoken, 0, 32, 0)));
    EXPECT_EQ(take(txnorm_tn_rules_with_span(written, "en", largest)), take(txnorm_tn_rules_with_span(written, "en", 32)));
    EXPECT_EQ(take(txnorm_tn_rules_with_span(written, "de", largest)), take(txnorm_tn_rules_with_span(written, "de", 32)));
    EXPECT_EQ(take(txnorm_tn_en_with_span(written, largest)), take(txnorm_tn_en_with_span(written, 32)));
  }
}

TEST_F(CInterfaceTest, CustomRulesReachEverySpokenToWrittenEntryButHindi) {
  txnorm_custom_rule_add("Zorel Dot App", "zorel.app");
  EXPECT_EQ(txnorm_custom_rule_count(), 1u);
  // "to" stops the English address reading, so the rule's own span is the one taken.
  EXPECT_EQ(take(txnorm_itn("go to  zorel dot app")), "go to zorel.app");
  EXPECT_EQ(take(txnorm_itn_with_options("ZOREL DOT APP", 1, 0, 1)), "zorel.app");
  EXPECT_EQ(take(txnorm_itn_lang("besuche zorel dot app", "de")), "besuche zorel.app");
  EXPECT_EQ(take(txnorm_itn_lang("visita zorel dot app", "es")), "visita zorel.app");
  EXPECT_EQ(take(txnorm_itn_lang("zorel dot app", "fr")), "zorel.app");
  EXPECT_EQ(take(txnorm_itn_lang("zorel dot app", "hi")), "zorel dot app");
  EXPECT_EQ(take(txnorm_itn_whole(" zorel dot app ")), "zorel.app");
  EXPECT_EQ(take(txnorm_itn_light("zorel dot app", 1, 0)), "zorel.app");
  // A span limit below the rule's length cannot see it: the lone "dot" is a full stop.
  EXPECT_EQ(take(txnorm_itn_with_options("zorel dot app", 0, 2, 0)), "zorel . app");
}

TEST_F(CInterfaceTest, CustomRuleArgumentChecks) {
  txnorm_custom_rule_add(nullptr, "x");
  txnorm_custom_rule_add("x", nullptr);
  txnorm_custom_rule_add(kBadUtf8, "x");
  txnorm_custom_rule_add("x", kBadUtf8);
  EXPECT_EQ(txnorm_custom_rule_count(), 0u);
  EXPECT_FALSE(txnorm_custom_rule_remove(nullptr));
  EXPECT_FALSE(txnorm_custom_rule_remove(kBadUtf8));

  txnorm_custom_rule_add("a", "b");
  txnorm_custom_rule_add("A", "c");
  EXPECT_EQ(txnorm_custom_rule_count(), 1u);
  EXPECT_EQ(take(txnorm_itn("a")), "c");
  EXPECT_FALSE(txnorm_custom_rule_remove("b"));
  EXPECT_TRUE(txnorm_custom_rule_remove("A"));
  EXPECT_EQ(txnorm_custom_rule_count(), 0u);
  txnorm_custom_rule_add("a", "b");
  txnorm_custom_rules_clear();
  EXPECT_EQ(txnorm_custom_rule_count(), 0u);
}

TEST_F(CInterfaceTest, VersionAndRelease) {
  const char* v = txnorm_version();
  EXPECT_STREQ(v, "0.3.0");
  EXPECT_EQ(txnorm_version(), v);
  txnorm_string_free(nullptr);
}

TEST_F(CInterfaceTest, ConcurrentCallsAndRuleChanges) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const std::string spoken = "word" + std::to_string(t);
      for (int i = 0; i < 100; ++i) {
        txnorm_custom_rule_add(spoken.c_str(), "W");
        if (take(txnorm_itn(("say " + spoken).c_str())) != "say W") ++wrong[t];
        txnorm_custom_rule_remove(spoken.c_str());
        if (take(txnorm_itn_lang(("say " + spoken).c_str(), "de")) != "say " + spoken) ++wrong[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
  EXPECT_EQ(txnorm_custom_rule_count(), 0u);
}

}  // namespace
