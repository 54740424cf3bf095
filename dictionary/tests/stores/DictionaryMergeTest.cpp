#include "dictionary/tests/stores/StoreFixture.h"

namespace zorel::testing {
namespace {

using Source = DictionaryEntrySource;
using Row = DictionaryStore::RemoteSyncEntry;
using AliasRow = DictionaryStore::RemoteSyncAlias;

class DictionaryMergeTest : public StoreFixture {
 protected:
  Row row(const Uuid& id, const std::string& word, Source source, Date updatedAt,
          std::optional<std::string> original = std::nullopt, bool deleted = false) {
    return Row{id, word, std::move(original), std::nullopt, source, 1, updatedAt - std::chrono::hours(1), updatedAt,
               deleted};
  }
};

TEST_F(DictionaryMergeTest, AnEmptyPullSavesOnlyPendingChanges) {
  auto maps = store_->applyRemoteDictionarySync({}, {});
  EXPECT_TRUE(maps.entryIdMap.empty());
  EXPECT_TRUE(store_->lastRemoteSyncSucceeded());
  EXPECT_EQ(saves_, 0);

  failSaves_ = true;
  store_->addWord("Zorel", std::nullopt, Source::manual, 1, std::nullopt, true);
  store_->applyRemoteDictionarySync({}, {});
  EXPECT_FALSE(store_->lastRemoteSyncSucceeded());
  EXPECT_NE(lines_.back().find("while retrying pending remote dictionary save"), std::string::npos);
  failSaves_ = false;
  const int requests = sync_.syncRequests;
  store_->applyRemoteAliasSync({}, {}, {});
  EXPECT_TRUE(store_->lastRemoteSyncSucceeded());
  EXPECT_EQ(stored<DictionaryEntry>().size(), 1u);
  EXPECT_EQ(sync_.syncRequests, requests);  // merges never ask for a push
}

TEST_F(DictionaryMergeTest, NewerOrEqualRowsWinAndQueuedDeletionsAreSkipped) {
  auto local = seedEntry("Zorel", "manual");
  const auto t = local->updatedAt();
  store_->applyRemoteDictionarySync({row(local->id(), "Zorell", Source::manual, t - std::chrono::seconds(1))}, {});
  EXPECT_EQ(stored<DictionaryEntry>().at(0)->word(), "Zorel");
  store_->applyRemoteDictionarySync({row(local->id(), "Zorel", Source::manual, t + std::chrono::hours(1))},
                                    {local->id()});
  EXPECT_EQ(stored<DictionaryEntry>().at(0)->updatedAt(), t);
  auto equal = row(local->id(), "ZOREL", Source::manual, t);
  equal.confidence = -3;
  equal.category = "Names";
  store_->applyRemoteDictionarySync({equal}, {});
  auto e = stored<DictionaryEntry>().at(0);
  EXPECT_EQ(e->word(), "ZOREL");
  EXPECT_EQ(e->confidence(), 1);
  EXPECT_EQ(e->category(), "Names");
  EXPECT_TRUE(memory_.removed.empty());  // a change of case forgets nothing
}

TEST_F(DictionaryMergeTest, DuplicatesOfOneWordFoldIntoThePulledId) {
  // a and b both hold the manual word Apple; c is the backend's id for it.
  auto a = seedEntry("Apple", "manual", 2);
  clock_.advance(10);
  auto b = seedEntry("Apple", "manual", 1);
  auto aAlias = seedAlias(a->id(), "apel", DictionaryStore::deriveAliasID(a->id(), "apel"));
  auto bAlias = seedAlias(b->id(), "appel", DictionaryStore::deriveAliasID(b->id(), "appel"));
  const Uuid c = Uuid::random();
  const Uuid aId = a->id(), bId = b->id(), aAliasId = aAlias->id(), bAliasId = bAlias->id();
  auto maps = store_->applyRemoteDictionarySync({row(c, "Apple", Source::manual, a->updatedAt() - std::chrono::hours(5))}, {});
  EXPECT_EQ(maps.entryIdMap, (DictionaryStore::IdMap{{aId, c}, {bId, c}}));
  EXPECT_EQ(b->id(), c);  // the more recently updated one is kept
  EXPECT_TRUE(a->isDeleted());
  const auto aViaB = DictionaryStore::deriveAliasID(bId, "apel");
  EXPECT_EQ(maps.aliasIdMap, (DictionaryStore::IdMap{{aAliasId, aViaB},
                                                     {aViaB, DictionaryStore::deriveAliasID(c, "apel")},
                                                     {bAliasId, DictionaryStore::deriveAliasID(c, "appel")}}));
  auto entries = stored<DictionaryEntry>();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->id(), c);
  EXPECT_EQ(entries[0]->confidence(), 2);  // the larger of the two; the local values were newer
  EXPECT_EQ(aliasFormsOf(c), (std::vector<std::string>{"apel", "appel"}));
  for (auto& alias : stored<DictionaryOriginAlias>()) {
    EXPECT_EQ(alias->id(), DictionaryStore::deriveAliasID(c, alias->originalWord()));
  }
  EXPECT_TRUE(sync_.deletions.empty());
}

TEST_F(DictionaryMergeTest, TheKeeperCarriesLastAddedEntryIdToThePulledId) {
  auto id = *store_->addWord("Zorel", std::nullopt, Source::manual, 1, std::nullopt, true);
  const Uuid pulled = Uuid::random();
  store_->applyRemoteDictionarySync({row(pulled, "Zorel", Source::manual, clock_.now)}, {});
  EXPECT_EQ(store_->lastAddedEntryId(), pulled);
  EXPECT_NE(id, pulled);
}

TEST_F(DictionaryMergeTest, ManualAndLearnedRowsOfOneWordStayApart) {
  auto manual = seedEntry("Zorel", "manual");
  const Uuid pulled = Uuid::random();
  auto maps = store_->applyRemoteDictionarySync({row(pulled, "Zorel", Source::auto_, clock_.now, "sorel")}, {});
  EXPECT_TRUE(maps.entryIdMap.empty());
  EXPECT_EQ(stored<DictionaryEntry>().size(), 2u);
  EXPECT_EQ(aliasFormsOf(pulled), (std::vector<std::string>{"sorel"}));
  (void)manual;
}

TEST_F(DictionaryMergeTest, LearnedRowsMustPassTheTokenCheck) {
  store_->applyRemoteDictionarySync({row(Uuid::random(), "Grafana", Source::auto_, clock_.now),
                                     row(Uuid::random(), "R2D2", Source::auto_, clock_.now, "artoo"),
                                     row(Uuid::random(), "X1", Source::manual, clock_.now)},
                                    {});
  auto entries = stored<DictionaryEntry>();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->word(), "X1");
}

TEST_F(DictionaryMergeTest, ATombstoneFoldsLocalCopiesThenDeletesThem) {
  auto a = seedEntry("Loki", "auto", 1, "lokey");
  seedAlias(a->id(), "lokey");
  const Uuid pulled = Uuid::random();
  store_->applyRemoteDictionarySync({row(pulled, "Loki", Source::auto_, clock_.now, std::nullopt, true)}, {});
  EXPECT_TRUE(stored<DictionaryEntry>().empty());
  EXPECT_TRUE(stored<DictionaryOriginAlias>().empty());
  EXPECT_EQ(lexicon_.forgotten, (std::vector<std::string>{"Loki"}));
}

TEST_F(DictionaryMergeTest, ANewerWordReplacesTheOldOneWhichIsForgottenUnlessStillHeld) {
  auto e = seedEntry("Foo", "manual");
  store_->applyRemoteDictionarySync({row(e->id(), "Bar", Source::manual, clock_.now + std::chrono::seconds(1))}, {});
  EXPECT_EQ(stored<DictionaryEntry>().at(0)->word(), "Bar");
  EXPECT_EQ(lexicon_.forgotten, (std::vector<std::string>{"Foo"}));
  seedEntry("BAZ", "manual");
  store_->applyRemoteDictionarySync({row(e->id(), "Baz", Source::manual, clock_.now + std::chrono::seconds(2))}, {});
  store_->applyRemoteDictionarySync({row(e->id(), "Qux", Source::manual, clock_.now + std::chrono::seconds(3))}, {});
  // Bar went when the row renamed it to Baz; Baz stays while BAZ holds it.
  EXPECT_EQ(lexicon_.forgotten, (std::vector<std::string>{"Foo", "Bar"}));
}

TEST_F(DictionaryMergeTest, MovingAFormOntoAnEqualOneKeepsOneWithBothDates) {
  auto from = seedEntry("Alpha", "manual");
  auto to = seedEntry("Alpha2", "manual");
  clock_.advance(-100);
  auto older = seedAlias(from->id(), "alfa");
  clock_.advance(200);
  auto newer = seedAlias(to->id(), "ALFA", DictionaryStore::deriveAliasID(to->id(), "alfa"));
  store_->moveAliases(from->id(), to->id());
  context().save();
  auto aliases = stored<DictionaryOriginAlias>();
  ASSERT_EQ(aliases.size(), 1u);
  EXPECT_EQ(aliases[0]->createdAt(), older->createdAt());
  EXPECT_EQ(aliases[0]->updatedAt(), newer->updatedAt());
}

TEST_F(DictionaryMergeTest, AliasRowsMergeByIdWithTombstonesAndSkips) {
  auto entry = seedEntry("Grafana", "manual");
  auto local = seedAlias(entry->id(), "graphana");
  const Uuid queuedEntry = Uuid::random();
  const Uuid fresh = Uuid::random();
  const auto t = local->updatedAt();
  store_->applyRemoteAliasSync(
      {AliasRow{local->id(), entry->id(), "grafanna", t, t + std::chrono::seconds(1), false},
       AliasRow{Uuid::random(), queuedEntry, "other", t, t, false},
       AliasRow{Uuid::random(), entry->id(), "x9", t, t, false},
       AliasRow{fresh, entry->id(), "Grah Fana", t, t, false}},
      {}, {queuedEntry});
  EXPECT_EQ(aliasFormsOf(entry->id()), (std::vector<std::string>{"Grah Fana", "grafanna"}));
  EXPECT_EQ(stored<DictionaryOriginAlias>().size(), 2u);
  store_->applyRemoteAliasSync({AliasRow{fresh, entry->id(), "Grah Fana", t, t - std::chrono::seconds(1), true}}, {},
                               {});
  EXPECT_EQ(stored<DictionaryOriginAlias>().size(), 2u);  // an older tombstone leaves it
  store_->applyRemoteAliasSync({AliasRow{fresh, entry->id(), "Grah Fana", t, t, true}}, {fresh}, {});
  EXPECT_EQ(stored<DictionaryOriginAlias>().size(), 2u);  // a queued deletion is skipped
  store_->applyRemoteAliasSync({AliasRow{fresh, entry->id(), "Grah Fana", t, t, true}}, {}, {});
  EXPECT_EQ(stored<DictionaryOriginAlias>().size(), 1u);
}

}  // namespace
}  // namespace zorel::testing
