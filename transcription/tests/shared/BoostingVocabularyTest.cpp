#include <gtest/gtest.h>

#include "transcription/BoostingVocabulary.h"

namespace zorel {
namespace {

std::optional<TranscriptionContext> conversationOf(std::vector<ContextTerm> terms) {
  TranscriptionContext ctx;
  ctx.conversation = ConversationContextSnapshot{std::move(terms)};
  return ctx;
}

ContextTerm term(std::string display, ContextTerm::Tier tier = ContextTerm::Tier::partner) {
  return ContextTerm{.display = std::move(display), .tier = tier};
}

TEST(BoostingVocabulary, Cases) {
  struct Case {
    const char* name;
    std::vector<std::string> dictionary;
    std::optional<TranscriptionContext> context;
    bool expected;
  };
  const std::vector<Case> cases{
      {"nothing", {}, std::nullopt, false},
      {"short letter and stop word", {" a ", "of"}, std::nullopt, false},
      {"capitalised stop word", {"The"}, std::nullopt, true},
      {"two letters in the dictionary", {"QA"}, std::nullopt, true},
      {"two letters as a conversation term", {}, conversationOf({term("QA")}), false},
      {"capitalised Because as a term", {}, conversationOf({term("Because")}), true},
      {"lower-case because as a term", {}, conversationOf({term("because")}), false},
      {"screen tier only", {}, conversationOf({term("Alexandra", ContextTerm::Tier::screen)}), false},
      {"nearby tier counts", {}, conversationOf({term("Alexandra", ContextTerm::Tier::nearby)}), true},
      {"context without conversation", {"Zorel"}, TranscriptionContext{}, true},
      {"accented capital stop word", {"\u00c9t"}, std::nullopt, true},
  };
  for (const auto& c : cases) EXPECT_EQ(hasBoostableVocabulary(c.dictionary, c.context), c.expected) << c.name;
}

}  // namespace
}  // namespace zorel
