#include "textnorm/src/custom_rules/CustomRules.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace txnorm {
namespace {

class CustomRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { custom_rules_clear(); }
  void TearDown() override { custom_rules_clear(); }
};

TEST_F(CustomRulesTest, MatchesIgnoringCaseAndOuterWhiteSpaceOnly) {
  custom_rule_add("Open AI", "OpenAI");
  EXPECT_EQ(custom_rules_tag("open ai"), "OpenAI");
  EXPECT_EQ(custom_rules_tag("OPEN AI"), "OpenAI");
  EXPECT_EQ(custom_rules_tag("  open ai\t"), "OpenAI");
  EXPECT_EQ(custom_rules_tag("open  ai"), std::nullopt);
  EXPECT_EQ(custom_rules_tag("open-ai"), std::nullopt);
}

TEST_F(CustomRulesTest, AddingAnEqualKeyReplacesInPlace) {
  custom_rule_add("first", "1");
  custom_rule_add("gpt", "GPT-3");
  custom_rule_add("GPT", "GPT-4");
  EXPECT_EQ(custom_rules_count(), 2u);
  EXPECT_EQ(custom_rules_tag("gpt"), "GPT-4");
  EXPECT_EQ(custom_rules_tag("first"), "1");
}

TEST_F(CustomRulesTest, RemovesByLowerCasedKey) {
  custom_rule_add("hello", "hi");
  EXPECT_FALSE(custom_rule_remove("goodbye"));
  EXPECT_EQ(custom_rules_count(), 1u);
  EXPECT_TRUE(custom_rule_remove("HELLO"));
  EXPECT_EQ(custom_rules_count(), 0u);
  EXPECT_EQ(custom_rules_tag("hello"), std::nullopt);
}

TEST_F(CustomRulesTest, CapitalSigmaAtWordEndMatchesFinalSigma) {
  custom_rule_add("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "street");  // ΟΔΟΣ
  EXPECT_EQ(custom_rules_tag("\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"), "street");  // οδος
}

TEST_F(CustomRulesTest, EmptyReplacementIsReturnedAsEmptyText) {
  custom_rule_add("um", "");
  EXPECT_EQ(custom_rules_tag("um"), std::string());
}

TEST_F(CustomRulesTest, ClearRemovesEverything) {
  custom_rule_add("a", "b");
  custom_rule_add("c", "d");
  custom_rules_clear();
  EXPECT_EQ(custom_rules_count(), 0u);
  EXPECT_EQ(custom_rules_tag("a"), std::nullopt);
}

TEST(CustomRulesRemoveKey, RemovesEveryExactMatchAndKeepsOrder) {
  std::vector<CustomRule> rules = {{"a", "1"}, {"b", "2"}, {"a", "3"}, {"a ", "4"},
                                   {"caf\xC3\xA9", "5"}, {"cafe\xCC\x81", "6"}, {"c", "7"}};
  custom_rules_remove_key(rules, "a");
  custom_rules_remove_key(rules, "caf\xC3\xA9");
  std::vector<std::string> left;
  for (const CustomRule& r : rules) left.push_back(r.written);
  EXPECT_EQ(left, (std::vector<std::string>{"2", "4", "6", "7"}));

  std::vector<CustomRule> none;
  custom_rules_remove_key(none, "a");
  EXPECT_TRUE(none.empty());
}

TEST_F(CustomRulesTest, ConcurrentLookupsAndChangesStayConsistent) {
  custom_rule_add("stable", "kept");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        std::string key = "k" + std::to_string(t) + "_" + std::to_string(i % 10);
        custom_rule_add(key, "v");
        ASSERT_EQ(custom_rules_tag("STABLE"), "kept");
        custom_rule_remove(key);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(custom_rules_count(), 1u);
}

}  // namespace
}  // namespace txnorm
