#include "dictionary/tests/stores/StoreFixture.h"

#include <sqlite3.h>

namespace zorel::testing {
namespace {

using Source = DictionaryEntrySource;
using Reason = DictionaryLearningBlocklist::Reason;
using platform::Predicate;
using platform::toValue;

class DictionaryLearningTest : public StoreFixture {
 protected:
  // What the learning service does: baseline, learned add, receipt.
  LearnedWordReceipt learn(const std::string& word, const std::string& misheard) {
    auto baseline = store_->captureLearnBaseline(word, misheard);
    auto id = store_->addWord(word, std::nullopt, Source::auto_, 1, misheard, true);
    EXPECT_TRUE(id) << word;
    LearnedWordReceipt r{*id, word, misheard, !baseline.entryExisted(), false};
    r.addedAlias = baseline.entryExisted() && !baseline.aliasExisted && store_->hasOriginAlias(*id, misheard);
    return r;
  }
};

TEST_F(DictionaryLearningTest, BaselineFindsTheWordInAnyCase) {
  EXPECT_EQ(store_->captureLearnBaseline("Zorel", "sorel"), DictionaryStore::LearnBaseline{});
  auto id = store_->addWord("ZOREL", std::nullopt, Source::manual, 1, "sorel", true);
  auto b = store_->captureLearnBaseline("zorel", " Sorel ");
  EXPECT_EQ(b.entryId, id);
  EXPECT_TRUE(b.aliasExisted);
  EXPECT_FALSE(store_->captureLearnBaseline("zorel", "zorrel").aliasExisted);
}

TEST_F(DictionaryLearningTest, UndoingALearnedWordRemovesRecordsAndBlocksIt) {
  auto receipt = learn("Grafana", "graphana");
  EXPECT_TRUE(receipt.createdEntry);
  PersonalLexicon::ContextKey field{"com.example.editor", "text", std::nullopt};
  store_->undoLearnedWord(receipt, Reason::editedAwayInField, field, 1814400);
  EXPECT_TRUE(stored<DictionaryEntry>().empty());
  EXPECT_TRUE(stored<DictionaryOriginAlias>().empty());
  EXPECT_EQ(sync_.deletedIds(DictionaryDeletionKind::dictionaryEntry), std::vector<Uuid>{receipt.entryId});
  ASSERT_EQ(memory_.recorded.size(), 1u);
  EXPECT_EQ(memory_.recorded[0].contexts, (std::vector<std::string>{"com.example.editor|text|-", "-|-|-"}));
  EXPECT_EQ(memory_.recorded[0].increments.editedAwayCount, 1);
  EXPECT_TRUE(blocklist_->isBlocked("graphana", "grafana"));
  clock_.advance(1814400);
  EXPECT_FALSE(blocklist_->isBlocked("graphana", "grafana"));
}

TEST_F(DictionaryLearningTest, UndoWithTheAllApplicationsContextRecordsItOnce) {
  auto receipt = learn("Grafana", "graphana");
  store_->undoLearnedWord(receipt, Reason::undoToast, PersonalLexicon::ContextKey{}, 2592000);
  ASSERT_EQ(memory_.recorded.size(), 1u);
  EXPECT_EQ(memory_.recorded[0].contexts, (std::vector<std::string>{"-|-|-"}));
}

TEST_F(DictionaryLearningTest, UndoingAWordPromotedMeanwhileRemovesOnlyItsForm) {
  auto receipt = learn("Grafana", "graphana");
  store_->addWord("Grafana", std::nullopt, Source::manual, 1, std::nullopt, true);
  store_->undoLearnedWord(receipt, Reason::undoToast, std::nullopt, 2592000);
  auto entries = stored<DictionaryEntry>();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->sourceRawValue(), "manual");
  EXPECT_TRUE(stored<DictionaryOriginAlias>().empty());
  EXPECT_TRUE(blocklist_->isBlocked("graphana", "grafana"));
}

TEST_F(DictionaryLearningTest, UndoingAnAddedFormKeepsTheEntry) {
  store_->addWord("Grafana", std::nullopt, Source::manual, 1, std::nullopt, true);
  auto receipt = learn("Grafana", "graphana");
  EXPECT_FALSE(receipt.createdEntry);
  EXPECT_TRUE(receipt.addedAlias);
  store_->undoLearnedWord(receipt, Reason::undoToast, std::nullopt, 2592000);
  EXPECT_EQ(stored<DictionaryEntry>().size(), 1u);
  EXPECT_TRUE(stored<DictionaryOriginAlias>().empty());
}

TEST_F(DictionaryLearningTest, UndoRemovesNothingWhenTheWordChangedOrNothingWasAdded) {
  auto receipt = learn("Grafana", "graphana");
  store_->updateWord(receipt.entryId, "Loki", std::nullopt);
  store_->undoLearnedWord(receipt, Reason::undoToast, std::nullopt, 2592000);
  EXPECT_EQ(stored<DictionaryEntry>().size(), 1u);
  EXPECT_TRUE(blocklist_->isBlocked("graphana", "grafana"));

  LearnedWordReceipt nothing{receipt.entryId, "Loki", "lokey", false, false};
  store_->undoLearnedWord(nothing, Reason::undoToast, std::nullopt, 2592000);
  EXPECT_EQ(stored<DictionaryEntry>().size(), 1u);
  EXPECT_TRUE(blocklist_->isBlocked("lokey", "loki"));
}

TEST_F(DictionaryLearningTest, LearnedWordsRevertWhenFailuresReachSuccessesPlusTwo) {
  struct Case {
    int successes;
    int revertingFailure;
  };
  for (auto c : {Case{0, 2}, Case{1, 3}, Case{3, 5}}) {
    auto id = *store_->addWord("Grafana", std::nullopt, Source::auto_, 1, "graphana", true);
    for (int i = 0; i < c.successes; ++i) store_->recordApplyOutcome(id, true, std::nullopt);
    for (int i = 1; i < c.revertingFailure; ++i) {
      store_->recordApplyOutcome(id, false, "grafanna");
      ASSERT_EQ(stored<DictionaryEntry>().size(), 1u) << c.successes << " successes, failure " << i;
    }
    store_->recordApplyOutcome(id, false, "grafanna");
    EXPECT_TRUE(stored<DictionaryEntry>().empty()) << c.successes;
    EXPECT_TRUE(blocklist_->isBlocked("grafanna", "grafana"));
    EXPECT_TRUE(blocklist_->isBlocked("graphana", "grafana"));
    blocklist_->unblockCorrected("grafana");
  }
}

TEST_F(DictionaryLearningTest, ManualWordsOnlyCountTheirFailures) {
  auto id = *store_->addWord("Grafana", std::nullopt, Source::manual, 1, std::nullopt, true);
  const auto updated = stored<DictionaryEntry>().at(0)->updatedAt();
  const int requests = sync_.syncRequests;
  clock_.advance(60);
  for (int i = 0; i < 10; ++i) store_->recordApplyOutcome(id, false, "grafanna");
  auto e = stored<DictionaryEntry>().at(0);
  EXPECT_EQ(e->applyFailureCount(), 10);
  EXPECT_EQ(e->updatedAt(), updated);
  EXPECT_EQ(sync_.syncRequests, requests);
}

TEST_F(DictionaryLearningTest, ARevertWithoutAFormBlocksOnlyTheEntrysOwnPair) {
  auto id = *store_->addWord("Grafana", std::nullopt, Source::auto_, 1, "graphana", true);
  store_->recordApplyOutcome(id, false, "");
  store_->recordApplyOutcome(id, false, std::nullopt);
  auto items = blocklist_->activeItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].first, "graphana\u2192grafana");
  EXPECT_EQ(items[0].second.lastReason, Reason::editedAwayInField);
}

// --- Clearing and pruning

TEST_F(DictionaryLearningTest, ClearingRemovesLearnedWordsAndTheirFormsOnly) {
  auto manual = *store_->addWord("Zorel", std::nullopt, Source::manual, 1, "sorel", true);
  auto learned = *store_->addWord("Grafana", std::nullopt, Source::auto_, 1, "graphana", true);
  store_->addWord("Loki", std::nullopt, Source::auto_, 1, "lokey", true);
  store_->addWord("zorel", std::nullopt, Source::auto_, 1, "zorrel", true);  // a form on the manual word
  store_->clearLearnedWords();
  auto entries = stored<DictionaryEntry>();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->id(), manual);
  EXPECT_EQ(aliasFormsOf(manual), (std::vector<std::string>{"sorel", "zorrel"}));
  auto deletedEntries = sync_.deletedIds(DictionaryDeletionKind::dictionaryEntry);
  EXPECT_EQ(deletedEntries.size(), 2u);
  EXPECT_EQ(deletedEntries[0], learned);
  EXPECT_EQ(sync_.deletedIds(DictionaryDeletionKind::originAlias).size(), 2u);
  EXPECT_EQ(lexicon_.forgotten, (std::vector<std::string>{"Grafana", "Loki"}));
  EXPECT_EQ(store_->addsSincePruneCheck(), 0);

  const int saves = saves_, notifications = notifications_;
  store_->clearLearnedWords();
  EXPECT_EQ(saves_, saves);
  EXPECT_EQ(notifications_, notifications);
}

TEST_F(DictionaryLearningTest, PruningKeepsTheStrongestAndMostRecentLearnedWords) {
  // 2000 learned words: nothing to prune.
  for (int i = 0; i < 2000; ++i) {
    auto e = std::make_shared<DictionaryEntry>();
    e->setId(Uuid::random());
    e->setWord("word" + std::to_string(i));
    e->setSourceRawValue("auto");
    // Every tenth has confidence 2; otherwise the later the index, the more recent.
    e->setConfidence(i % 10 == 0 ? 2 : 1);
    e->setCreatedAt(clock_.now);
    e->setUpdatedAt(clock_.now + std::chrono::seconds(i));
    context().insert(e);
  }
  seedEntry("Manual", "manual");
  context().save();
  const int saves = saves_;
  store_->pruneLearnedWords();
  EXPECT_EQ(saves_, saves);
  EXPECT_EQ(store_->learnedEntryCount(), 2000);

  seedEntry("word2000", "auto", 1, std::nullopt, clock_.now - std::chrono::seconds(1));
  store_->pruneLearnedWords();
  EXPECT_EQ(store_->learnedEntryCount(), 1500);
  EXPECT_EQ(stored<DictionaryEntry>().size(), 1501u);
  // The 200 confident ones stay, and the 1300 most recent of the rest.
  for (int i = 0; i < 2000; i += 10) {
    EXPECT_TRUE(store_->existingEntry("word" + std::to_string(i))) << i;
  }
  EXPECT_FALSE(store_->existingEntry("word2000"));
  EXPECT_FALSE(store_->existingEntry("word1"));
  EXPECT_TRUE(store_->existingEntry("word1999"));
  EXPECT_TRUE(store_->existingEntry("Manual"));
  EXPECT_EQ(memory_.removed.back().size(), 501u);
  EXPECT_EQ(memory_.removed.back().front(), "word2000");  // the weakest goes first
}

TEST_F(DictionaryLearningTest, EveryTwentyFifthNewLearnedWordChecksForPruning) {
  for (int i = 0; i < 1980; ++i) {
    auto e = std::make_shared<DictionaryEntry>();
    e->setId(Uuid::random());
    e->setWord("old" + std::to_string(i));
    e->setSourceRawValue("auto");
    e->setConfidence(1);
    context().insert(e);
  }
  context().save();
  // Refreshing an existing learned word does not count.
  auto first = *store_->addWord("Alphaword", std::nullopt, Source::auto_, 1, "alfaword", true);
  store_->addWord("alphaword", std::nullopt, Source::auto_, 1, "alfawurd", true);
  EXPECT_EQ(store_->addsSincePruneCheck(), 1);
  for (int i = 1; i < 24; ++i) {
    std::string word = "Newword";
    for (int k = i; k > 0; k /= 10) word += static_cast<char>('a' + k % 10);
    ASSERT_TRUE(store_->addWord(word, std::nullopt, Source::auto_, 1, "nooword", true)) << word;
  }
  EXPECT_EQ(store_->addsSincePruneCheck(), 24);
  EXPECT_EQ(store_->learnedEntryCount(), 2004);
  ASSERT_TRUE(store_->addWord("Lastword", std::nullopt, Source::auto_, 1, "lastwurd", true));
  EXPECT_EQ(store_->addsSincePruneCheck(), 0);
  EXPECT_EQ(store_->learnedEntryCount(), 1500);
  EXPECT_TRUE(store_->existingEntry("Lastword"));
  (void)first;
}

// --- Migrations

TEST_F(DictionaryLearningTest, MigrationV2RepairsFieldsOnce) {
  auto e = seedEntry("Zorel", "", 0, std::nullopt, Date{});
  store_->runMetadataMigrations();
  auto repaired = stored<DictionaryEntry>().at(0);
  EXPECT_EQ(repaired->sourceRawValue(), "manual");
  EXPECT_EQ(repaired->confidence(), 1);
  EXPECT_EQ(repaired->updatedAt(), clock_.now);
  for (const char* key : {DictionaryStore::kMigrationV2Key, DictionaryStore::kMigrationV3Key,
                          DictionaryStore::kMigrationV4Key, DictionaryStore::kMigrationV5Key}) {
    EXPECT_TRUE(defaults_.boolOr(key, false)) << key;
  }
  const int saves = saves_;
  store_->runMetadataMigrations();
  EXPECT_EQ(saves_, saves);
  (void)e;
}

TEST_F(DictionaryLearningTest, WellFormedStoresOnlySetTheMarkers) {
  seedEntry("Zorel", "manual");
  store_->runMetadataMigrations();
  EXPECT_EQ(saves_, 0);
  EXPECT_TRUE(defaults_.boolOr(DictionaryStore::kMigrationV2Key, false));
}

TEST_F(DictionaryLearningTest, AFailedFirstFetchLeavesEveryMarkerUnset) {
  // A table the fetch cannot read: the entries' table is renamed away.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(home_.storeFile().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE DictionaryEntry RENAME TO Elsewhere", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  auto container = platform::HistoryModelContainer::open(home_.storeFile());
  DictionaryStore store(*container, dictionaryNeighbours());
  store.runMetadataMigrations();
  for (const char* key : {DictionaryStore::kMigrationV2Key, DictionaryStore::kMigrationV3Key,
                          DictionaryStore::kMigrationV4Key, DictionaryStore::kMigrationV5Key}) {
    EXPECT_FALSE(defaults_.contains(key)) << key;
  }
}

TEST_F(DictionaryLearningTest, MigrationsV3ToV5ClearOldLearnedWordsBackfillFormsAndDropInvalidRows) {
  defaults_.set(DictionaryStore::kMigrationV2Key, true);
  seedEntry("Oldlearned", "auto", 1, "oldlerned");
  auto spaced = seedEntry("Foo Bar", "manual", 1, "  Fuu   Baar  ");
  auto own = seedEntry("Zorel", "manual");
  seedAlias(own->id(), "zorel");                  // its own word: invalid
  seedAlias(Uuid::random(), "orphaned form");     // no entry
  store_->runMetadataMigrations();
  EXPECT_FALSE(store_->existingEntry("Oldlearned"));
  EXPECT_EQ(aliasFormsOf(spaced->id()), (std::vector<std::string>{"fuu baar"}));
  EXPECT_EQ(stored<DictionaryEntry>(Predicate::equal("word", toValue("Foo Bar"))).at(0)->originalWord(), "fuu baar");
  EXPECT_TRUE(aliasFormsOf(own->id()).empty());
  EXPECT_EQ(stored<DictionaryOriginAlias>().size(), 1u);
}

TEST_F(DictionaryLearningTest, MigrationV5RemovesUnlearnableLearnedWordsAndForgetsThem) {
  for (const char* key : {DictionaryStore::kMigrationV2Key, DictionaryStore::kMigrationV3Key,
                          DictionaryStore::kMigrationV4Key}) {
    defaults_.set(key, true);
  }
  auto noForm = seedEntry("Grafana", "auto");
  seedAlias(noForm->id(), "graphana");
  seedEntry("R2D2", "auto", 1, "artoo");
  seedEntry("Valid", "auto", 1, "valyd");
  seedEntry("X1", "manual");  // manual words are never touched
  store_->runMetadataMigrations();
  std::vector<std::string> left;
  for (auto& e : stored<DictionaryEntry>()) left.push_back(e->word());
  EXPECT_EQ(left, (std::vector<std::string>{"Valid", "X1"}));
  EXPECT_TRUE(aliasFormsOf(noForm->id()).empty());
  EXPECT_EQ(lexicon_.forgotten, (std::vector<std::string>{"Grafana", "R2D2"}));
  EXPECT_TRUE(sync_.deletions.empty());
}

}  // namespace
}  // namespace zorel::testing
