#include "dictionary/tests/DictionaryTestSupport.h"

#include <nlohmann/json.hpp>

namespace zorel::testing {
namespace {

using Reason = DictionaryLearningBlocklist::Reason;
constexpr double kDay = 86400;
constexpr const char* kKey = DictionaryLearningBlocklist::kStorageKey;

class BlocklistTest : public ::testing::Test {
 protected:
  std::unique_ptr<DictionaryLearningBlocklist> make() {
    return std::make_unique<DictionaryLearningBlocklist>(defaults_, [this] { return &sync_; }, clock_.function());
  }
  nlohmann::json stored() { return nlohmann::json::parse(defaults_.dataAsText(kKey).value_or("null")); }

  platform::InMemoryUserDefaults defaults_;
  FakeSync sync_;
  FakeClock clock_;
};

TEST(BlocklistKeys, NormaliseBothSides) {
  struct Case {
    std::optional<std::string> original;
    std::string corrected;
    std::optional<std::string> key;
  };
  const std::vector<Case> cases{
      {"Teh", "the", "teh\u2192the"},
      {std::nullopt, "Foo Bar", "-\u2192foo bar"},
      {"  TEH  ", "The\n", "teh\u2192the"},
      {"x", "word", "-\u2192word"},                    // an original of one character is dropped
      {"teh", "a", std::nullopt},                      // a corrected text of one character has no key
      {"teh", std::string(61, 'a'), std::nullopt},     // nor one of 61
      {"teh", std::string(60, 'a'), "teh\u2192" + std::string(60, 'a')},
      {"new   york", "New\tYork", "new york\u2192new york"},
      {"e\u0301e\u0301", "Caf\u00C9", "e\u0301e\u0301\u2192caf\u00E9"},  // two characters, four scalars
  };
  for (const auto& c : cases) {
    auto original = c.original ? std::optional<std::string_view>(*c.original) : std::nullopt;
    EXPECT_EQ(DictionaryLearningBlocklist::pairKey(original, c.corrected), c.key) << c.corrected;
  }
}

TEST_F(BlocklistTest, BlocksNormalisedPairsUntilTheyExpire) {
  auto b = make();
  b->block("teh", "the", Reason::undoToast, 30 * kDay);
  EXPECT_TRUE(b->isBlocked("  TEH", "The"));
  EXPECT_FALSE(b->isBlocked("tha", "the"));
  EXPECT_EQ(sync_.syncRequests, 1);
  clock_.advance(30 * kDay - 1);
  EXPECT_TRUE(b->isBlocked("teh", "the"));
  clock_.advance(1);  // ends exactly now: expired
  EXPECT_FALSE(b->isBlocked("teh", "the"));
  EXPECT_TRUE(b->activeItems().empty());
  EXPECT_EQ(stored(), nlohmann::json::object());  // the prune wrote the map back
  EXPECT_EQ(sync_.syncRequests, 2);
}

TEST_F(BlocklistTest, ShortBlocksLastAMinuteAndRepeatsNeverShorten) {
  auto b = make();
  b->block("teh", "the", Reason::undoToast, 0);
  clock_.advance(59);
  EXPECT_TRUE(b->isBlocked("teh", "the"));
  clock_.advance(1);
  EXPECT_FALSE(b->isBlocked("teh", "the"));

  b->block("teh", "the", Reason::undoToast, 30 * kDay);
  const auto end = b->activeItems().front().second.blockedUntil;
  clock_.advance(5);
  b->block("teh", "the", Reason::editedAwayInField, 10);
  auto items = b->activeItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].second.blockedUntil, end);
  EXPECT_EQ(items[0].second.count, 2);
  EXPECT_EQ(items[0].second.lastReason, Reason::editedAwayInField);
  EXPECT_EQ(items[0].second.lastUpdatedAt, clock_.now);
}

TEST_F(BlocklistTest, TextsWithoutAKeyAreNeitherStoredNorBlocked) {
  auto b = make();
  b->block("teh", "a", Reason::undoToast, kDay);
  b->block("teh", std::string(61, 'a'), Reason::undoToast, kDay);
  EXPECT_FALSE(defaults_.contains(kKey));
  EXPECT_EQ(sync_.syncRequests, 0);
  EXPECT_FALSE(b->isBlocked("teh", "a"));
}

TEST_F(BlocklistTest, ABlockWithoutOriginalMatchesOnlyOriginalsWithoutAKey) {
  auto b = make();
  b->block(std::nullopt, "word", Reason::userDeletedEntry, kDay);
  EXPECT_EQ(b->activeItems().front().first, "-\u2192word");
  EXPECT_FALSE(b->isBlocked("wurd", "word"));
  EXPECT_TRUE(b->isBlocked("", "word"));
  EXPECT_TRUE(b->isBlocked("w", "word"));
}

TEST_F(BlocklistTest, UnblockingACorrectedWordLiftsItUnderEveryOriginal) {
  auto b = make();
  for (auto [o, c] : std::vector<std::pair<std::optional<std::string_view>, std::string_view>>{
           {"teh", "foo"}, {"fo", "foo"}, {std::nullopt, "foo"}, {"foo", "bar"}}) {
    b->block(o, c, Reason::undoToast, kDay);
  }
  const int before = sync_.syncRequests;
  b->unblockCorrected("Foo");
  auto items = b->activeItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].first, "foo\u2192bar");
  EXPECT_EQ(sync_.syncRequests, before + 1);
  b->unblockCorrected("nothing");
  EXPECT_EQ(sync_.syncRequests, before + 1);  // nothing removed, nothing written
}

TEST_F(BlocklistTest, StoresJsonWithSecondsSince2001) {
  auto b = make();
  b->block("Teh", "the", Reason::userDeletedEntry, 100);
  b->block(std::nullopt, "word", Reason::undoToast, 100);
  auto json = stored();
  const double now2001 = 1'800'000'000.0 - 978'307'200.0;
  auto& item = json["teh\u2192the"];
  EXPECT_EQ(item["corrected"], "the");
  EXPECT_EQ(item["original"], "teh");
  EXPECT_EQ(item["lastReason"], "userDeletedEntry");
  EXPECT_EQ(item["count"], 1);
  EXPECT_DOUBLE_EQ(item["blockedUntil"].get<double>(), now2001 + 100);
  EXPECT_DOUBLE_EQ(item["lastUpdatedAt"].get<double>(), now2001);
  EXPECT_FALSE(json["-\u2192word"].contains("original"));
  // A new instance reads the same map back.
  EXPECT_TRUE(make()->isBlocked("teh", "the"));
}

TEST_F(BlocklistTest, UnreadableDataStartsEmptyAndIsReplacedByTheNextChange) {
  const std::string unknownReason =
      R"({"teh→the":{"corrected":"the","original":"teh","blockedUntil":9e9,"lastReason":"bored","count":1,"lastUpdatedAt":0}})";
  for (const std::string& data : {unknownReason, std::string("{not json"), std::string(R"({"a→b":{"corrected":"b"}})")}) {
    defaults_.setData(kKey, data);
    auto b = make();
    EXPECT_TRUE(b->activeItems().empty()) << data;
    EXPECT_EQ(defaults_.dataAsText(kKey), data);  // left until the next change
    b->block("teh", "the", Reason::undoToast, kDay);
    EXPECT_TRUE(stored().contains("teh\u2192the")) << data;
  }
}

TEST_F(BlocklistTest, LoadingDropsExpiredItemsAndWritesBackAtOnce) {
  {
    auto b = make();
    b->block("teh", "the", Reason::undoToast, 100);
    b->block("adn", "and", Reason::undoToast, kDay);
  }
  clock_.advance(200);
  const int before = sync_.syncRequests;
  auto b = make();
  EXPECT_EQ(stored().size(), 1u);
  EXPECT_TRUE(stored().contains("adn\u2192and"));
  EXPECT_EQ(sync_.syncRequests, before + 1);
}

TEST_F(BlocklistTest, RemoteBlocksMergeWithoutAskingForAPush) {
  auto b = make();
  b->block("teh", "the", Reason::undoToast, 30 * kDay);
  const int before = sync_.syncRequests;
  // A local block that ends later stays.
  EXPECT_FALSE(b->mergeRemote({"TEH", "The", Reason::editedAwayInField, 10 * kDay, 7}));
  EXPECT_EQ(b->activeItems().front().second.lastReason, Reason::undoToast);
  // A pulled block that ends later replaces it, with its count and reason.
  EXPECT_TRUE(b->mergeRemote({"teh", "the", Reason::editedAwayInField, 40 * kDay, 7}));
  auto item = b->activeItems().front().second;
  EXPECT_EQ(item.count, 7);
  EXPECT_EQ(item.lastReason, Reason::editedAwayInField);
  EXPECT_EQ(item.blockedUntil, clock_.now + std::chrono::seconds(40 * 86400));
  // A new pair, at least a minute long; one without a key is skipped.
  EXPECT_TRUE(b->mergeRemote({std::nullopt, "word", Reason::undoToast, 1, 2}));
  EXPECT_FALSE(b->mergeRemote({"x", "y", Reason::undoToast, kDay, 1}));
  EXPECT_TRUE(b->isBlocked("", "word"));
  clock_.advance(59);
  EXPECT_TRUE(b->isBlocked("", "word"));
  EXPECT_EQ(sync_.syncRequests, before);
  EXPECT_TRUE(stored().contains("-\u2192word"));
}

}  // namespace
}  // namespace zorel::testing
