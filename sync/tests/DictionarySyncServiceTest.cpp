#include "sync/DictionarySyncService.h"

#include "platform/defaults/InMemoryUserDefaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zorel {
namespace {

using platform::Date;
using platform::Uuid;
using Kind = DictionarySyncService::DeletionKind;

const Uuid kA = *Uuid::parse("11111111-2222-3333-4444-555555555555");
const Uuid kB = *Uuid::parse("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");

class SyncServiceTest : public ::testing::Test {
 protected:
  DictionarySyncService make() {
    return DictionarySyncService(defaults_, [this] { return now_; });
  }
  nlohmann::json stored() {
    return nlohmann::json::parse(defaults_.dataAsText(DictionarySyncService::kPendingDeletionsKey).value_or("null"));
  }
  platform::InMemoryUserDefaults defaults_;
  Date now_ = Date(std::chrono::microseconds(1'800'000'000'123'456));
};

TEST_F(SyncServiceTest, SignedOutDeletionsWaitUnownedAndAskForNoPush) {
  auto sync = make();
  sync.requestSync();
  EXPECT_FALSE(sync.hasPendingPush());
  sync.recordDeletion({kA, kB}, Kind::originAlias);
  EXPECT_FALSE(sync.hasPendingPush());
  EXPECT_EQ(stored(), nlohmann::json::parse(R"([
    {"id":"11111111-2222-3333-4444-555555555555","userId":"","kind":"originAlias","deletedAt":"2027-01-15T08:00:00.123Z"},
    {"id":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE","userId":"","kind":"originAlias","deletedAt":"2027-01-15T08:00:00.123Z"}])"));
}

TEST_F(SyncServiceTest, SignedInDeletionsAreOwnedAndMarkAPush) {
  defaults_.set(DictionarySyncService::kUserIdKey, "USER-1");
  auto sync = make();
  sync.recordDeletion({}, Kind::dictionaryEntry);
  EXPECT_FALSE(defaults_.contains(DictionarySyncService::kPendingDeletionsKey));
  EXPECT_FALSE(sync.hasPendingPush());
  sync.recordDeletion({kA}, Kind::dictionaryEntry);
  EXPECT_TRUE(sync.hasPendingPush());
  EXPECT_EQ(sync.loadPendingDeletions().at(0).userId, "USER-1");
}

TEST_F(SyncServiceTest, RecordingTheSameRowAgainMovesItToTheEndWithTheNewTime) {
  auto sync = make();
  sync.recordDeletion({kA}, Kind::dictionaryEntry);
  sync.recordDeletion({kB}, Kind::dictionaryEntry);
  sync.recordDeletion({kA}, Kind::candidateCorrection);  // another kind: kept apart
  now_ += std::chrono::seconds(1);
  sync.recordDeletion({kA}, Kind::dictionaryEntry);
  auto queue = sync.loadPendingDeletions();
  ASSERT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue[0].id, kB.toString());
  EXPECT_EQ(queue[1].kind, Kind::candidateCorrection);
  EXPECT_EQ(queue[2].id, kA.toString());
  EXPECT_EQ(queue[2].deletedAt, "2027-01-15T08:00:01.123Z");
}

TEST_F(SyncServiceTest, AnUnreadableQueueReadsEmptyAndIsOverwrittenByTheNextRecord) {
  for (const char* bad : {"{", R"([{"id":"x","userId":"","kind":"blocklist","deletedAt":"t"}])", R"([{"id":"x"}])"}) {
    defaults_.setData(DictionarySyncService::kPendingDeletionsKey, bad);
    auto sync = make();
    EXPECT_TRUE(sync.loadPendingDeletions().empty()) << bad;
    sync.recordDeletion({kA}, Kind::dictionaryEntry);
    EXPECT_EQ(sync.loadPendingDeletions().size(), 1u) << bad;
  }
}

}  // namespace
}  // namespace zorel
