#include "dictionary/tests/stores/StoreFixture.h"

namespace zorel::testing {
namespace {

using Source = DictionaryEntrySource;
using Reason = DictionaryLearningBlocklist::Reason;
using platform::Predicate;
using platform::toValue;

class DictionaryStoreTest : public StoreFixture {};

TEST_F(DictionaryStoreTest, BlankWordsChangeNothing) {
  EXPECT_FALSE(store_->addWord("   ", std::nullopt, Source::manual, 1, std::nullopt, true));
  store_->updateWord(Uuid::random(), " \n", std::nullopt);
  EXPECT_EQ(store_->addWords({" ", "\t"}).added, 0);
  EXPECT_EQ(saves_, 0);
  EXPECT_EQ(notifications_, 0);
  EXPECT_EQ(sync_.syncRequests, 0);
}

TEST_F(DictionaryStoreTest, ManualAddOfAManualWordInOtherCaseRefreshesIt) {
  auto id = store_->addWord(" iPhone\n", "Phones", Source::manual, 1, std::nullopt, true);
  ASSERT_TRUE(id);
  // The operation text shows in the line of a failed save.
  failSaves_ = true;
  EXPECT_FALSE(store_->addWord("iphone", "Tech", Source::manual, 1, std::nullopt, true));
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0], "\u26A0\uFE0F DictionaryStore save failed while refreshing manual dictionary word: disk is full");
  failSaves_ = false;
  EXPECT_EQ(store_->addWord("iphone", "Tech", Source::manual, 1, std::nullopt, true), id);
  auto entries = stored<DictionaryEntry>();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->word(), "iPhone");
  EXPECT_EQ(entries[0]->category(), "Tech");
  EXPECT_EQ(store_->lastAddedEntryId(), id);
}

TEST_F(DictionaryStoreTest, ManualAddPromotesALearnedWordKeepingItsIdAndConfidence) {
  auto id = store_->addWord("Zorel", std::nullopt, Source::auto_, 3, "sorel", true);
  ASSERT_TRUE(id);
  failSaves_ = true;
  store_->addWord("zorel", "Names", Source::manual, 1, std::nullopt, true);
  EXPECT_NE(lines_.back().find("while updating existing dictionary word:"), std::string::npos);
  failSaves_ = false;
  EXPECT_EQ(store_->addWord("zorel", "Names", Source::manual, 1, std::nullopt, true), id);
  auto e = stored<DictionaryEntry>().at(0);
  EXPECT_EQ(e->sourceRawValue(), "manual");
  EXPECT_EQ(e->confidence(), 3);
  EXPECT_EQ(e->word(), "Zorel");
}

TEST_F(DictionaryStoreTest, LearnedAddsRaiseConfidenceToAtLeastOne) {
  struct Case {
    std::int64_t stored, given, expected;
  };
  for (auto c : {Case{3, 1, 4}, Case{3, -5, 1}, Case{1, 0, 1}}) {
    auto id = store_->addWord("Grafana", std::nullopt, Source::auto_, c.stored, "graphana", true);
    ASSERT_TRUE(id);
    EXPECT_EQ(store_->addWord("grafana", std::nullopt, Source::auto_, c.given, "grafanna", true), id);
    EXPECT_EQ(stored<DictionaryEntry>().at(0)->confidence(), c.expected) << c.stored << "+" << c.given;
    store_->removeWord(*id, false, Reason::userDeletedEntry, false);
  }
}

TEST_F(DictionaryStoreTest, LearnedAddsNeedAnEligibleVerdict) {
  auto id = store_->addWord("Kubernetes", std::nullopt, Source::auto_, 1, "cooper netties", true);
  ASSERT_TRUE(id);
  const int saves = saves_;
  rules_.ineligible.insert({"kubernetis", "Kubernetes"});
  rules_.noVerdict.insert({"kubernets", "Kubernetes"});
  EXPECT_FALSE(store_->addWord("Kubernetes", std::nullopt, Source::auto_, 1, "kubernetis", true));
  EXPECT_FALSE(store_->addWord("Kubernetes", std::nullopt, Source::auto_, 1, "kubernets", true));
  EXPECT_EQ(saves_, saves);
  EXPECT_EQ(store_->allEntries().at(0)->confidence(), 1);
}

TEST_F(DictionaryStoreTest, LearnedAddToAManualWordSavesOnlyWhenItAddsAForm) {
  auto id = store_->addWord("Postgres", std::nullopt, Source::manual, 1, "post gress", true);
  const int saves = saves_;
  EXPECT_EQ(store_->addWord("postgres", std::nullopt, Source::auto_, 1, "Post  Gress", true), id);
  EXPECT_EQ(saves_, saves);
  EXPECT_EQ(store_->addWord("postgres", std::nullopt, Source::auto_, 1, "postgress", true), id);
  EXPECT_EQ(saves_, saves + 1);
  EXPECT_EQ(aliasFormsOf(*id), (std::vector<std::string>{"post gress", "postgress"}));
}

TEST_F(DictionaryStoreTest, ManualAddsLiftBlocksOfTheWord) {
  blocklist_->block("teh", "the", Reason::undoToast, 86400);
  blocklist_->block("hte", "the", Reason::undoToast, 86400);
  store_->addWord("The", std::nullopt, Source::manual, 1, std::nullopt, true);
  EXPECT_TRUE(blocklist_->activeItems().empty());
}

TEST_F(DictionaryStoreTest, AddWordsSkipsManualWordsAndPromotesLearnedOnes) {
  auto learned = store_->addWord("Anthropic", std::nullopt, Source::auto_, 1, "anthropik", true);
  const int requests = sync_.syncRequests;
  auto r = store_->addWords({"Tolqa", " tolqa ", "anthropic", "", "Brannowick"});
  EXPECT_EQ(r.added, 3);
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(sync_.syncRequests, requests + 3);  // each added word saves and asks on its own
  auto promoted = store_->existingEntry("ANTHROPIC");
  ASSERT_TRUE(promoted);
  EXPECT_EQ(promoted->id(), learned);
  EXPECT_EQ(promoted->sourceRawValue(), "manual");
}

TEST_F(DictionaryStoreTest, ExistingEntryMatchesExactlyFirstThenIgnoringCase) {
  seedEntry("Straße", "manual");
  auto learned = seedEntry("ÉCOLE", "auto");
  seedEntry("Odd", "Manual");  // neither source exactly
  EXPECT_EQ(store_->existingEntry(" straße ")->word(), "Straße");
  EXPECT_EQ(store_->existingEntry("école", Source::auto_), learned);
  EXPECT_FALSE(store_->existingEntry("école", Source::manual));
  EXPECT_FALSE(store_->existingEntry("strasse"));  // no folding beyond lower-casing
  EXPECT_FALSE(store_->existingEntry("odd", Source::manual));
  EXPECT_TRUE(store_->existingEntry("odd"));
}

TEST_F(DictionaryStoreTest, RenamingForgetsTheOldWordUnlessItDiffersOnlyInCase) {
  auto id = *store_->addWord("Foo", std::nullopt, Source::manual, 1, std::nullopt, true);
  store_->updateWord(id, "foo", "Cat");
  EXPECT_TRUE(memory_.removed.empty());
  store_->updateWord(id, "Bar", std::nullopt);
  ASSERT_EQ(memory_.removed.size(), 1u);
  EXPECT_EQ(memory_.removed[0], (std::vector<std::string>{"foo"}));
  EXPECT_EQ(lexicon_.forgotten, (std::vector<std::string>{"foo"}));
  // Not forgotten while another entry still holds it.
  seedEntry("BAR", "auto", 1, "barr");
  store_->updateWord(id, "Qux", std::nullopt);
  EXPECT_EQ(memory_.removed.size(), 1u);
}

TEST_F(DictionaryStoreTest, RemovingAManualWordTombstonesItAndItsFormsWithoutBlocking) {
  auto id = *store_->addWord("Zorel", std::nullopt, Source::manual, 1, "sorel", true);
  auto aliasId = context().fetch<DictionaryOriginAlias>().at(0)->id();
  store_->removeWord(id, true, Reason::userDeletedEntry, true);
  EXPECT_TRUE(blocklist_->activeItems().empty());
  EXPECT_TRUE(memory_.recorded.empty());
  EXPECT_EQ(sync_.deletedIds(DictionaryDeletionKind::dictionaryEntry), std::vector<Uuid>{id});
  EXPECT_EQ(sync_.deletedIds(DictionaryDeletionKind::originAlias), std::vector<Uuid>{aliasId});
  EXPECT_TRUE(stored<DictionaryEntry>().empty());
  EXPECT_TRUE(stored<DictionaryOriginAlias>().empty());
  EXPECT_EQ(memory_.removed.back(), (std::vector<std::string>{"Zorel"}));
}

TEST_F(DictionaryStoreTest, RemovingALearnedWordBlocksItAndCountsItEditedAway) {
  auto id = *store_->addWord("Zorel", std::nullopt, Source::auto_, 1, "sorel", true);
  store_->removeWord(id, true, Reason::userDeletedEntry, false);
  EXPECT_TRUE(blocklist_->isBlocked("sorel", "zorel"));
  EXPECT_EQ(blocklist_->activeItems().at(0).second.lastReason, Reason::userDeletedEntry);
  ASSERT_EQ(memory_.recorded.size(), 1u);
  EXPECT_EQ(memory_.recorded[0].terms, (std::vector<std::string>{"Zorel"}));
  EXPECT_EQ(memory_.recorded[0].source, "dictionaryLearned");
  EXPECT_EQ(memory_.recorded[0].contexts, (std::vector<std::string>{"-|-|-"}));
  EXPECT_EQ(memory_.recorded[0].increments.editedAwayCount, 1);
  EXPECT_EQ(memory_.recorded[0].increments.count, 0);
  EXPECT_TRUE(sync_.deletions.empty());
}

TEST_F(DictionaryStoreTest, RemovingAnUnknownIdDoesNothing) {
  store_->removeWord(Uuid::random(), true, Reason::userDeletedEntry, true);
  EXPECT_EQ(saves_, 0);
  EXPECT_TRUE(sync_.deletions.empty());
  EXPECT_TRUE(memory_.removed.empty());
}

TEST_F(DictionaryStoreTest, AFailedSaveKeepsChangesForTheNextSuccessfulSave) {
  failSaves_ = true;
  EXPECT_FALSE(store_->addWord("Alpha", std::nullopt, Source::manual, 1, std::nullopt, true));
  EXPECT_EQ(notifications_, 0);
  EXPECT_EQ(sync_.syncRequests, 0);
  failSaves_ = false;
  EXPECT_TRUE(store_->addWord("Beta", std::nullopt, Source::manual, 1, std::nullopt, true));
  EXPECT_EQ(stored<DictionaryEntry>().size(), 2u);
  EXPECT_EQ(notifications_, 1);
}

TEST_F(DictionaryStoreTest, ListsManualWordsFirstInCaseInsensitiveOrder) {
  seedEntry("banana", "auto", 1, "bananna");
  seedEntry("Cherry", "manual");
  seedEntry("apple", "manual", 1, std::nullopt, clock_.now + std::chrono::seconds(5));
  seedEntry("Apple", "manual");
  seedEntry("avocado", "weird");
  std::vector<std::string> words;
  for (auto& e : store_->allEntries()) words.push_back(e->word());
  EXPECT_EQ(words, (std::vector<std::string>{"Apple", "apple", "avocado", "Cherry", "banana"}));
}

TEST_F(DictionaryStoreTest, ChangeQueriesSelectStrictlyLaterRows) {
  auto early = seedEntry("Early", "manual");
  clock_.advance(10);
  auto late = seedEntry("Late", "manual");
  seedAlias(late->id(), "layt");
  auto after = store_->entriesUpdatedAfter(early->updatedAt());
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0], late);
  EXPECT_EQ(store_->aliasesUpdatedAfter(early->updatedAt()).size(), 1u);
  EXPECT_TRUE(store_->aliasesUpdatedAfter(late->updatedAt()).empty());
}

// --- Misheard forms

TEST_F(DictionaryStoreTest, AliasIdsAreDerivedFromEntryAndForm) {
  EXPECT_EQ(DictionaryStore::deriveAliasID(Uuid(), "teh").toString(), "8312DCC1-A84D-DDF5-F3B9-20C8EDB19335");
  EXPECT_EQ(DictionaryStore::deriveAliasID(Uuid(), "TEH"), DictionaryStore::deriveAliasID(Uuid(), "teh"));
  const auto entry = Uuid::random();
  EXPECT_EQ(DictionaryStore::deriveAliasID(entry, "teh"), DictionaryStore::deriveAliasID(entry, "teh"));
  EXPECT_NE(DictionaryStore::deriveAliasID(entry, "teh"), DictionaryStore::deriveAliasID(entry, "hte"));
  EXPECT_NE(DictionaryStore::deriveAliasID(entry, "teh"), DictionaryStore::deriveAliasID(Uuid(), "teh"));
}

TEST_F(DictionaryStoreTest, MisheardFormsAreNormalisedAndRefusedWhenUnusable) {
  auto entry = seedEntry("New York", "manual", 1, "nu york");
  struct Case {
    std::optional<std::string> form;
    bool added;
  };
  const std::vector<Case> cases{
      {std::nullopt, false},      {"   ", false},          {"new york", false},   {"New  York\n", false},
      {"ny1", false},             {"n", false},            {" Noo  York ", true},  {"noo york", false},
      {"NOO\tYORK", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store_->addOriginAlias(*entry, c.form, false, false), c.added) << c.form.value_or("<none>");
  }
  EXPECT_EQ(entry->originalWord(), "noo york");
  EXPECT_EQ(aliasFormsOf(entry->id()), (std::vector<std::string>{"noo york"}));
  auto alias = context().fetch<DictionaryOriginAlias>().at(0);
  EXPECT_EQ(alias->id(), DictionaryStore::deriveAliasID(entry->id(), "noo york"));
}

TEST_F(DictionaryStoreTest, RemovingTheCurrentFormFallsBackToTheNewestRemainingOne) {
  auto entry = seedEntry("Kubernetes", "manual");
  store_->addOriginAlias(*entry, "cooper netties", false, false);
  clock_.advance(1);
  store_->addOriginAlias(*entry, "kuber nettis", false, false);
  clock_.advance(1);
  store_->addOriginAlias(*entry, "cube ernest", false, false);
  context().save();
  store_->removeOriginAlias(entry->id(), "Kuber  Nettis");  // not the current form
  EXPECT_EQ(entry->originalWord(), "cube ernest");
  EXPECT_EQ(sync_.deletedIds(DictionaryDeletionKind::originAlias).size(), 1u);
  store_->removeOriginAlias(entry->id(), "cube ernest");
  EXPECT_EQ(entry->originalWord(), "cooper netties");
  store_->removeOriginAlias(entry->id(), "cooper netties");
  EXPECT_EQ(entry->originalWord(), std::nullopt);
  const int saves = saves_;
  store_->removeOriginAlias(entry->id(), "never there");
  EXPECT_EQ(saves_, saves);
  EXPECT_FALSE(store_->attachOriginAlias("Nowhere", "nowere"));
  EXPECT_TRUE(stored<DictionaryOriginAlias>().empty());
}

// --- The snapshot

TEST_F(DictionaryStoreTest, AnEmptyDictionaryHasAnEmptySnapshot) {
  auto snapshot = store_->promptSnapshot();
  EXPECT_TRUE(snapshot->entries.empty());
  EXPECT_TRUE(snapshot->originAliasesByEntryId.empty());
}

TEST_F(DictionaryStoreTest, SnapshotListsEachWordOnceWithItsNormalisedForms) {
  auto manualApple = seedEntry("Apple", "manual");
  seedEntry("apple", "auto", 1, "appel");
  auto olderCherry = seedEntry("cherry", "manual", 1, std::nullopt, clock_.now - std::chrono::seconds(5));
  seedEntry("Cherry", "manual");
  auto odd = seedEntry("Date", "sometimes", 1, "  Teh ");
  auto ny = seedEntry("New York", "manual");
  seedAlias(ny->id(), "  New   York ");
  seedAlias(ny->id(), "noo york");
  seedAlias(ny->id(), "   ");
  seedAlias(odd->id(), "teh");
  seedAlias(Uuid::random(), "orphan");
  store_->addOriginAlias(*manualApple, "apel", false, false);
  context().save();

  auto snapshot = store_->promptSnapshot();
  std::vector<std::string> words;
  for (auto& e : snapshot->entries) words.push_back(e->word());
  ASSERT_EQ(words, (std::vector<std::string>{"Apple", "cherry", "Date", "New York"}));
  EXPECT_EQ(snapshot->entries[1], olderCherry);
  auto forms = [&](const Uuid& id) {
    auto v = snapshot->originAliasesByEntryId.at(id);
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(forms(ny->id()), (std::vector<std::string>{"new york", "noo york"}));
  EXPECT_EQ(forms(odd->id()), (std::vector<std::string>{"teh"}));
  EXPECT_EQ(forms(manualApple->id()), (std::vector<std::string>{"apel"}));
  EXPECT_EQ(snapshot->originAliasesByEntryId.size(), 4u);  // the hidden learned apple keeps its key
}

TEST_F(DictionaryStoreTest, SnapshotIsKeptUntilASuccessfulSave) {
  store_->addWord("Alpha", std::nullopt, Source::manual, 1, std::nullopt, true);
  auto first = store_->promptSnapshot();
  EXPECT_EQ(store_->promptSnapshot(), first);
  failSaves_ = true;
  store_->addWord("Beta", std::nullopt, Source::manual, 1, std::nullopt, true);
  EXPECT_EQ(store_->promptSnapshot(), first);
  failSaves_ = false;
  const int notifications = notifications_;
  store_->addWord("Gamma", std::nullopt, Source::manual, 1, std::nullopt, true);
  EXPECT_EQ(notifications_, notifications + 1);
  auto second = store_->promptSnapshot();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->entries.size(), 3u);
}

}  // namespace
}  // namespace zorel::testing
