// The process-wide stores, in an executable of their own so they start fresh.
#include "dictionary/CandidateStore.h"
#include "dictionary/DictionaryStore.h"
#include "dictionary/tests/DictionaryTestSupport.h"
#include "platform/defaults/JsonFileUserDefaults.h"

#include <cstdlib>

namespace zorel::testing {
namespace {

TEST(SharedDictionaryStores, MigrationsThatReachTheCandidateStoreDoNotDeadlock) {
  TempDataHome home;
  ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  {
    // A learned word without a misheard form (unlearnable: removed by v5,
    // which forgets its word in the candidate list) and a candidate for it.
    auto container = platform::HistoryModelContainer::open(home.storeFile());
    auto& context = container->mainContext();
    auto entry = std::make_shared<DictionaryEntry>();
    entry->setId(Uuid::random());
    entry->setWord("Grafana");
    entry->setSourceRawValue("auto");
    entry->setConfidence(1);
    context.insert(entry);
    auto candidate = std::make_shared<CandidateCorrection>();
    candidate->setId(Uuid::random());
    candidate->setOriginalWord("graphana");
    candidate->setCorrectedWord("Grafana");
    candidate->setOccurrences(1);
    context.insert(candidate);
    context.save();
  }
  auto& defaults = platform::JsonFileUserDefaults::standard();
  for (const char* key : {DictionaryStore::kMigrationV2Key, DictionaryStore::kMigrationV3Key,
                          DictionaryStore::kMigrationV4Key}) {
    defaults.set(key, true);
  }

  auto& dictionary = DictionaryStore::shared();
  EXPECT_EQ(&DictionaryStore::shared(), &dictionary);
  EXPECT_TRUE(defaults.boolOr(DictionaryStore::kMigrationV5Key, false));
  EXPECT_TRUE(defaults.boolOr(CandidateStore::kMigrationCleanupKey, false));
  EXPECT_TRUE(dictionary.allEntries().empty());
  auto& candidates = CandidateStore::shared();
  EXPECT_EQ(&CandidateStore::shared(), &candidates);
  EXPECT_TRUE(candidates.allCandidates().empty());
  EXPECT_FALSE(platform::HistoryModelContainer::shared().status().isEphemeral);
  EXPECT_EQ(&candidates.container(), &dictionary.container());
}

}  // namespace
}  // namespace zorel::testing
