#include "processing/MemoryProvider.h"

#include <gtest/gtest.h>

#include "platform/defaults/InMemoryUserDefaults.h"

namespace zorel {
namespace {

using Pair = PersonalLexiconEngine::PromptCorrection;

struct FakeVocabularyMemory final : VocabularyMemoryStore {
  std::vector<std::string> terms;
  std::optional<std::string> askedContext;
  std::optional<std::set<VocabularyMemorySource>> askedSources;
  std::int64_t askedLimit = 0;
  void clearSources(std::span<const VocabularyMemorySource>) override {}
  std::vector<std::string> topTerms(const std::optional<std::string>& context, std::int64_t limit,
                                    std::optional<std::int64_t>,
                                    const std::optional<std::set<VocabularyMemorySource>>& sources) override {
    askedContext = context;
    askedLimit = limit;
    askedSources = sources;
    return terms;
  }
};

class MemoryProviderTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakePostProcessingDictionary> dictionary = std::make_shared<FakePostProcessingDictionary>();
  platform::InMemoryUserDefaults defaults;
  PersonalLexiconEngine lexicon{defaults, nullptr, [] { return platform::DefaultsDate{1000}; }};
  FakeVocabularyMemory memory;
  bool spelling = true;
  MemoryProvider provider{MemoryProvider::Environment{dictionary, &lexicon, &memory, [this] { return spelling; }}};

  void learn(std::string original, std::string corrected, int times = 1) {
    for (int k = 0; k < times; ++k)
      lexicon.record({original, corrected, 0.8, PhoneticMatcher::ConfidenceLevel::high, std::nullopt, {},
                      platform::DefaultsDate{1000}});
  }
};

TEST_F(MemoryProviderTest, ManualPairs) {
  dictionary->addEntry("k", "Kubernetes", "manual");
  dictionary->addEntry("l", "Learned", "auto", {"lerned"});
  auto m = provider.memoryContext("x", std::nullopt);
  EXPECT_EQ(m.corrections, (std::vector<Pair>{{"Kubernetes", "Kubernetes"}}));
  EXPECT_EQ(m.longTermVocabulary, (std::vector<std::string>{"Kubernetes", "Learned"}));

  dictionary->snapshot.originAliasesByEntryId["k"] = {"cooper netties", "kubernetes"};
  m = provider.memoryContext("x", std::nullopt);
  EXPECT_EQ(m.corrections, (std::vector<Pair>{{"cooper netties", "Kubernetes"}}));
}

TEST_F(MemoryProviderTest, ManualPairsStopAtTheirLimitInsideAnEntry) {
  for (int k = 0; k < 10; ++k) {
    std::vector<std::string> forms;
    for (int f = 0; f < 5; ++f) forms.push_back("form" + std::to_string(k) + "x" + std::to_string(f));
    dictionary->addEntry("e" + std::to_string(k), "Word" + std::to_string(k), "manual", forms);
  }
  const auto m = provider.memoryContext("x", std::nullopt);
  ASSERT_EQ(m.corrections.size(), 48u);
  EXPECT_EQ(m.corrections.back(), (Pair{"form9x2", "Word9"}));
}

TEST_F(MemoryProviderTest, LearnedCorrectionsFollowTheSettingAndTheBlocklist) {
  dictionary->addEntry("k", "Kubernetes", "manual");
  learn("Quen", "Kwen");
  learn("cooper netties", "kubernetes");  // same pair as the manual one, other case
  auto m = provider.memoryContext("ask Quen about cooper netties", std::nullopt);
  EXPECT_EQ(m.corrections, (std::vector<Pair>{{"Kubernetes", "Kubernetes"}, {"Quen", "Kwen"}, {"cooper netties", "kubernetes"}}));

  dictionary->snapshot.originAliasesByEntryId["k"] = {"Cooper Netties"};
  m = provider.memoryContext("ask Quen about cooper netties", std::nullopt);
  EXPECT_EQ(m.corrections, (std::vector<Pair>{{"Cooper Netties", "Kubernetes"}, {"Quen", "Kwen"}}));

  dictionary->blockedPairs.insert({"quen", "kwen"});
  m = provider.memoryContext("ask Quen about cooper netties", std::nullopt);
  EXPECT_EQ(m.corrections, (std::vector<Pair>{{"Cooper Netties", "Kubernetes"}}));
  dictionary->blockedPairs.clear();
  dictionary->blockedPairs.insert({"other", "kwen"});  // any active item with the corrected word
  EXPECT_EQ(provider.memoryContext("ask Quen", std::nullopt).corrections.size(), 1u);
  dictionary->blockedPairs.clear();

  spelling = false;
  m = provider.memoryContext("ask Quen about cooper netties", std::nullopt);
  EXPECT_EQ(m.corrections, (std::vector<Pair>{{"Cooper Netties", "Kubernetes"}}));
  EXPECT_EQ(m.longTermVocabulary, (std::vector<std::string>{"Kubernetes"}));
}

TEST_F(MemoryProviderTest, VocabularyRespelledByConversationNames) {
  dictionary->addEntry("d", "Dev Team", "manual");
  memory.terms = {"john smith", " dev team ", "  ", "Kwen", "blocked word", "KWEN"};
  dictionary->blockedPairs.insert({"x", "blocked word"});
  TranscriptionContext ctx;
  ctx.applicationBundleId = "com.chat";
  ctx.conversation = ConversationContextSnapshot{{{.display = " John Smith ", .tier = ContextTerm::Tier::partner},
                                                  {.display = "Other", .tier = ContextTerm::Tier::screen}}};
  auto m = provider.memoryContext("x", ctx);
  EXPECT_EQ(m.longTermVocabulary, (std::vector<std::string>{"Dev Team", "John Smith", "Kwen"}));
  EXPECT_EQ(memory.askedContext, "com.chat|-|-");
  EXPECT_EQ(memory.askedLimit, 90);
  EXPECT_EQ(memory.askedSources, provider.longTermSources);
  EXPECT_FALSE(memory.askedSources->count(VocabularyMemorySource::ocr));

  // Without a conversation nothing is respelled; the dictionary spelling comes first.
  dictionary->addEntry("j", "john smith", "manual");
  m = provider.memoryContext("x", std::nullopt);
  EXPECT_EQ(m.longTermVocabulary, (std::vector<std::string>{"Dev Team", "john smith", "Kwen"}));
  EXPECT_EQ(memory.askedContext, std::nullopt);
}

}  // namespace
}  // namespace zorel
