#include "dictionary/tests/stores/StoreFixture.h"

#include <cmath>

namespace zorel::testing {
namespace {

using Kind = CandidateStore::OutcomeKind;
using Outcome = CandidateStore::OccurrenceOutcome;
using Source = DictionaryEntrySource;
using Remote = CandidateStore::RemoteSyncCandidate;

class CandidateStoreTest : public StoreFixture {};

TEST_F(CandidateStoreTest, RequiredOccurrencesFollowTheConfidence) {
  const std::vector<std::pair<double, std::int64_t>> cases{
      {0.9, 2}, {0.8, 2}, {0.79, 3}, {0.65, 3}, {0.64, 5}, {1.5, 2}, {-0.3, 5}, {std::nan(""), 2}};
  for (auto [confidence, required] : cases) {
    EXPECT_EQ(CandidateStore::requiredOccurrences(confidence), required) << confidence;
  }
}

TEST_F(CandidateStoreTest, CountsOnAFakeClockAndPromotesAtTheThreshold) {
  EXPECT_EQ(candidates_->addOccurrence("  Teh ", " the ", 0.9), (Outcome{Kind::created, 1, 2}));
  auto staged = stored<CandidateCorrection>();
  ASSERT_EQ(staged.size(), 1u);
  EXPECT_EQ(staged[0]->originalWord(), "teh");
  EXPECT_EQ(staged[0]->correctedWord(), "the");
  const auto lastSeen = staged[0]->lastSeen();

  clock_.advance(5);
  EXPECT_EQ(candidates_->addOccurrence("teh", "the", 0.9), (Outcome{Kind::updated, 1, 2}));
  EXPECT_EQ(stored<CandidateCorrection>().at(0)->lastSeen(), lastSeen);

  clock_.advance(15);  // 20 s after the first
  EXPECT_EQ(candidates_->addOccurrence("teh", "the", 0.9), (Outcome{Kind::promoted}));
  EXPECT_TRUE(stored<CandidateCorrection>().empty());
  auto entry = store_->existingEntry("the");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->sourceRawValue(), "auto");
  EXPECT_EQ(store_->lastAddedEntryId(), entry->id());
  EXPECT_TRUE(sync_.deletions.empty());
}

TEST_F(CandidateStoreTest, AWeekOfSilenceRestartsTheCountButKeepsTheConfidence) {
  candidates_->addOccurrence("teh", "the", 0.5);
  clock_.advance(60);
  EXPECT_EQ(candidates_->addOccurrence("teh", "the", 0.3), (Outcome{Kind::updated, 2, 5}));
  clock_.advance(8 * 86400);
  EXPECT_EQ(candidates_->addOccurrence("teh", "the", 0.4), (Outcome{Kind::updated, 1, 5}));
  auto c = stored<CandidateCorrection>().at(0);
  EXPECT_EQ(c->firstSeen(), clock_.now);
  EXPECT_DOUBLE_EQ(c->confidenceScore(), 0.5);
  clock_.advance(604800);  // exactly a week still counts
  EXPECT_EQ(candidates_->addOccurrence("teh", "the", 0.85), (Outcome{Kind::promoted}));
}

TEST_F(CandidateStoreTest, CorrectedWordsInOtherCaseCountOnTheSameCandidate) {
  candidates_->addOccurrence("eye phone", "iPhone", 0.5);
  clock_.advance(30);
  EXPECT_EQ(candidates_->addOccurrence("eye phone", "IPHONE", 0.5), (Outcome{Kind::updated, 2, 5}));
  EXPECT_EQ(stored<CandidateCorrection>().at(0)->correctedWord(), "iPhone");
}

TEST_F(CandidateStoreTest, NothingIsCountedWhenLearningIsOffIneligibleOrBlocked) {
  candidates_->addOccurrence("teh", "the", 0.5);
  learningEnabled_ = false;
  EXPECT_EQ(candidates_->addOccurrence("teh", "the", 0.5).kind, Kind::notRecorded);
  learningEnabled_ = true;
  rules_.ineligible.insert({"hte", "the"});
  EXPECT_EQ(candidates_->addOccurrence("hte", "the", 0.5).kind, Kind::notRecorded);
  EXPECT_EQ(candidates_->addOccurrence("  ", "the", 0.5).kind, Kind::notRecorded);
  blocklist_->block("teh", "the", DictionaryLearningBlocklist::Reason::undoToast, 86400);
  clock_.advance(60);
  EXPECT_EQ(candidates_->addOccurrence("teh", "the", 0.5).kind, Kind::notRecorded);
  auto staged = stored<CandidateCorrection>();
  ASSERT_EQ(staged.size(), 1u);
  EXPECT_EQ(staged[0]->occurrences(), 1);
}

TEST_F(CandidateStoreTest, ACoveredWordBecomesAFormAndClearsItsCandidates) {
  candidates_->addOccurrence("teh", "The", 0.5);
  candidates_->addOccurrence("hte", "THE", 0.5);
  auto id = *store_->addWord("the", std::nullopt, Source::manual, 1, std::nullopt, true);
  EXPECT_EQ(candidates_->addOccurrence("thee", "The", 0.5).kind, Kind::coveredByDictionary);
  EXPECT_TRUE(stored<CandidateCorrection>().empty());
  EXPECT_EQ(aliasFormsOf(id), (std::vector<std::string>{"thee"}));
  EXPECT_TRUE(sync_.deletions.empty());
}

TEST_F(CandidateStoreTest, AFailedPromotionKeepsTheNewCountAndRetries) {
  candidates_->addOccurrence("teh", "the", 0.7);
  clock_.advance(20);
  candidates_->addOccurrence("teh", "the", 0.7);
  clock_.advance(20);
  failSaves_ = true;  // the dictionary's save of the promoted word fails
  EXPECT_EQ(candidates_->addOccurrence("teh", "the", 0.7).kind, Kind::notRecorded);
  EXPECT_NE(lines_.back().find("CandidateStore save failed while retaining candidate after failed promotion"),
            std::string::npos);
  auto pending = context().fetch<CandidateCorrection>();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0]->occurrences(), 3);
  failSaves_ = false;
  clock_.advance(20);
  // The word the failed save left pending now covers the pair.
  EXPECT_EQ(candidates_->addOccurrence("teh", "the", 0.7).kind, Kind::coveredByDictionary);
  EXPECT_TRUE(stored<CandidateCorrection>().empty());
  EXPECT_EQ(stored<DictionaryEntry>().size(), 1u);
}

TEST_F(CandidateStoreTest, ListsByOccurrencesThenLatestSighting) {
  candidates_->addOccurrence("aaa", "bbbx", 0.1);
  candidates_->addOccurrence("ccc", "dddx", 0.1);
  clock_.advance(20);
  candidates_->addOccurrence("ccc", "dddx", 0.1);
  candidates_->addOccurrence("eee", "fffx", 0.1);
  std::vector<std::string> order;
  for (auto& c : candidates_->allCandidates()) order.push_back(c->originalWord());
  EXPECT_EQ(order, (std::vector<std::string>{"ccc", "eee", "aaa"}));
  EXPECT_EQ(candidates_->candidatesSeenAfter(clock_.now - std::chrono::seconds(1)).size(), 2u);
}

TEST_F(CandidateStoreTest, UserRemovalsQueueDeletionsAndUnknownIdsDoNothing) {
  candidates_->addOccurrence("teh", "the", 0.1);
  candidates_->addOccurrence("hte", "The", 0.1);
  candidates_->addOccurrence("adn", "and", 0.1);
  const int saves = saves_;
  candidates_->removeCandidate(Uuid::random(), true);
  EXPECT_EQ(saves_, saves);
  EXPECT_EQ(candidates_->removeCandidatesForCorrectedWord("THE", true), 2);
  ASSERT_EQ(sync_.deletions.size(), 1u);  // one call for all of them
  EXPECT_EQ(sync_.deletions[0].first.size(), 2u);
  auto last = stored<CandidateCorrection>().at(0)->id();
  candidates_->removeCandidate(last, true);
  EXPECT_EQ(sync_.deletedIds(DictionaryDeletionKind::candidateCorrection).back(), last);
  candidates_->clearAll(true);  // empty: nothing
  EXPECT_EQ(sync_.deletions.size(), 2u);
}

TEST_F(CandidateStoreTest, ReconcilingDeletesCandidatesTheDictionaryHolds) {
  candidates_->addOccurrence("teh", "the", 0.1);
  candidates_->addOccurrence("adn", "and", 0.1);
  seedEntry("THE", "auto", 1, "teh");
  EXPECT_EQ(candidates_->reconcileWithDictionary(), 1);
  EXPECT_EQ(stored<CandidateCorrection>().size(), 1u);
  EXPECT_TRUE(sync_.deletions.empty());
}

TEST_F(CandidateStoreTest, TheOneTimeCleanUpRunsOnce) {
  auto seed = [&](const std::string& original, const std::string& corrected) {
    auto c = std::make_shared<CandidateCorrection>();
    c->setId(Uuid::random());
    c->setOriginalWord(original);
    c->setCorrectedWord(corrected);
    c->setOccurrences(1);
    context().insert(c);
    context().save();
  };
  seed("r2d2", "artoo");
  EXPECT_TRUE(defaults_.boolOr(CandidateStore::kMigrationCleanupKey, false));
  CandidateStore again(*container_, *store_, candidateNeighbours());
  EXPECT_EQ(stored<CandidateCorrection>().size(), 1u);  // the marker is set: it stays
  defaults_.remove(CandidateStore::kMigrationCleanupKey);
  seed("teh", "the");
  CandidateStore fresh(*container_, *store_, candidateNeighbours());
  auto left = stored<CandidateCorrection>();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->originalWord(), "teh");
}

// --- Remote merge

Remote remote(const Uuid& id, std::string original, std::string corrected, Date lastSeen,
              std::int64_t occurrences = 1, double confidence = 0.5, bool deleted = false) {
  return Remote{id, std::move(original), std::move(corrected), occurrences, lastSeen - std::chrono::hours(1),
                lastSeen, confidence, deleted};
}

TEST_F(CandidateStoreTest, AnEmptyMergeSavesNothing) {
  EXPECT_TRUE(candidates_->applyRemoteCandidateSync({}, {}).empty());
  EXPECT_TRUE(candidates_->lastRemoteSyncSucceeded());
  EXPECT_EQ(saves_, 0);
}

TEST_F(CandidateStoreTest, ALocalPairTakesThePulledIdAndDuplicatesFold) {
  // A1 seen on Monday, A2 on Tuesday; the pulled row B was last seen on Sunday.
  const Date monday = clock_.now;
  candidates_->addOccurrence("teh", "the", 0.6);
  auto a1 = context().fetch<CandidateCorrection>().at(0);
  auto a2 = std::make_shared<CandidateCorrection>();
  a2->setId(Uuid::random());
  a2->setOriginalWord("teh");
  a2->setCorrectedWord("the");
  a2->setOccurrences(3);
  a2->setFirstSeen(monday + std::chrono::hours(20));
  a2->setLastSeen(monday + std::chrono::hours(24));
  a2->setConfidenceScore(0.5);
  context().insert(a2);
  context().save();
  const Uuid b = Uuid::random();
  const auto a1Id = a1->id(), a2Id = a2->id();
  auto map = candidates_->applyRemoteCandidateSync({remote(b, "teh", "the", monday - std::chrono::hours(24))}, {});
  EXPECT_EQ(map, (CandidateStore::IdMap{{a1Id, b}, {a2Id, b}}));
  auto left = stored<CandidateCorrection>();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->id(), b);
  EXPECT_EQ(left[0]->firstSeen(), monday);
  EXPECT_EQ(left[0]->lastSeen(), monday + std::chrono::hours(24));
  EXPECT_EQ(left[0]->occurrences(), 3);
  EXPECT_DOUBLE_EQ(left[0]->confidenceScore(), 0.6);
  EXPECT_TRUE(sync_.deletions.empty());
}

TEST_F(CandidateStoreTest, PulledRowsFollowNewerOrEqualWins) {
  const Uuid id = Uuid::random();
  candidates_->applyRemoteCandidateSync({remote(id, "teh", "the", clock_.now, 0)}, {});
  EXPECT_EQ(stored<CandidateCorrection>().at(0)->occurrences(), 1);  // 0 is stored as 1
  candidates_->applyRemoteCandidateSync({remote(id, "hte", "thee", clock_.now - std::chrono::seconds(1), 4)}, {});
  EXPECT_EQ(stored<CandidateCorrection>().at(0)->originalWord(), "teh");  // older, other words: nothing
  candidates_->applyRemoteCandidateSync({remote(id, "teh", "the", clock_.now + std::chrono::seconds(5), 4)}, {id});
  EXPECT_EQ(stored<CandidateCorrection>().at(0)->occurrences(), 1);  // queued for deletion
  candidates_->applyRemoteCandidateSync(
      {remote(id, "teh", "the", clock_.now - std::chrono::seconds(1), 1, 0.5, true)}, {});
  EXPECT_EQ(stored<CandidateCorrection>().size(), 1u);  // an older tombstone
  candidates_->applyRemoteCandidateSync({remote(id, "teh", "the", clock_.now, 1, 0.5, true)}, {});
  EXPECT_TRUE(stored<CandidateCorrection>().empty());
}

TEST_F(CandidateStoreTest, PulledRowsSettleLikeLocalObservations) {
  seedEntry("the", "manual");
  const Uuid covered = Uuid::random(), ready = Uuid::random(), off = Uuid::random();
  candidates_->applyRemoteCandidateSync({remote(covered, "teh", "The", clock_.now)}, {});
  EXPECT_TRUE(stored<CandidateCorrection>().empty());
  EXPECT_TRUE(aliasFormsOf(store_->existingEntry("the")->id()).empty());

  learningEnabled_ = false;
  candidates_->applyRemoteCandidateSync({remote(off, "graphana", "Grafana", clock_.now, 2, 0.9)}, {});
  EXPECT_EQ(stored<CandidateCorrection>().size(), 1u);
  learningEnabled_ = true;
  const int requests = sync_.syncRequests;
  candidates_->applyRemoteCandidateSync({remote(ready, "lokey", "Loki", clock_.now, 2, 0.9)}, {});
  EXPECT_TRUE(store_->existingEntry("Loki"));
  EXPECT_EQ(stored<CandidateCorrection>().size(), 1u);
  EXPECT_EQ(sync_.syncRequests, requests);  // the merge's add asks for no push
}

}  // namespace
}  // namespace zorel::testing
