#include "processing/PersonalLexiconEngine.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>

#include "platform/defaults/InMemoryUserDefaults.h"

namespace zorel {
namespace {

using Engine = PersonalLexiconEngine;
using Key = Engine::ContextKey;
using platform::DefaultsDate;

struct CountingSync final : Engine::SyncRequester {
  int requests = 0;
  void requestSync() override { ++requests; }
};

class PersonalLexiconEngineTest : public ::testing::Test {
 protected:
  platform::InMemoryUserDefaults defaults;
  std::shared_ptr<CountingSync> sync = std::make_shared<CountingSync>();
  double now = 800000000;  // seconds since 2001
  std::unique_ptr<Engine> engine = make();

  std::unique_ptr<Engine> make() {
    return std::make_unique<Engine>(defaults, sync, [this] { return DefaultsDate{now}; });
  }
  Engine::CorrectionSignal signal(std::string original, std::string corrected, std::optional<Key> key = std::nullopt,
                                  double similarity = 0.8, double at = 800000000) {
    return Engine::CorrectionSignal{std::move(original), std::move(corrected), similarity,
                                    PhoneticMatcher::ConfidenceLevel::medium, std::move(key), {}, DefaultsDate{at}};
  }
  const std::vector<Engine::StoredCorrection>& list(const std::string& storage) {
    static const std::vector<Engine::StoredCorrection> none;
    auto it = engine->contexts().find(storage);
    return it == engine->contexts().end() ? none : it->second;
  }
};

TEST_F(PersonalLexiconEngineTest, InvalidTermsChangeNothing) {
  for (auto [o, c] : std::vector<std::pair<std::string, std::string>>{
           {"a", "apple"}, {std::string(61, 'x'), "apple"}, {"123", "apple"}, {"same", "same"}, {"ok", "  "}})
    engine->record(signal(o, c));
  EXPECT_TRUE(engine->contexts().empty());
  EXPECT_FALSE(defaults.contains(Engine::kStorageKey));
  EXPECT_EQ(sync->requests, 0);
}

TEST_F(PersonalLexiconEngineTest, ReinforcesOnePairIgnoringCaseAndClampsSimilarity) {
  engine->record(signal("Github", "GitHub", std::nullopt, 1.7));
  engine->record(signal("  Github ", "GitHub", std::nullopt, -0.2));
  engine->record(signal("github", "GITHUB", std::nullopt, 1.0, 800000100));
  const auto& l = list("-|-|-");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].original, "Github");
  EXPECT_EQ(l[0].corrected, "GitHub");
  EXPECT_EQ(l[0].occurrences, 3);
  EXPECT_DOUBLE_EQ(l[0].averageSimilarity, (1.0 + 0.0 + 1.0) / 3);
  EXPECT_EQ(l[0].lastSeen.secondsSinceReferenceDate, 800000100);
  EXPECT_EQ(sync->requests, 3);
  // Written through as the stored document and read back by a new engine.
  auto again = make();
  EXPECT_EQ(again->contexts().at("-|-|-")[0].occurrences, 3);
}

TEST_F(PersonalLexiconEngineTest, TheTwoHundredFiftyFirstCorrectionEvictsTheWeakest) {
  const Key key{"com.app", std::nullopt, std::nullopt};
  for (int k = 0; k < 250; ++k) engine->record(signal("word" + std::to_string(k), "fix" + std::to_string(k), key, 0.5, 1000 + k));
  engine->record(signal("word7", "fix7", key, 0.5, 500));  // two occurrences: safe
  engine->record(signal("fresh", "fixed", key, 0.5, 5000));
  const auto& l = list("com.app|-|-");
  ASSERT_EQ(l.size(), 250u);
  auto has = [&](const std::string& o) {
    return std::any_of(l.begin(), l.end(), [&](const auto& e) { return e.original == o; });
  };
  EXPECT_TRUE(has("fresh"));
  EXPECT_TRUE(has("word7"));
  EXPECT_FALSE(has("word0"));  // one occurrence and the oldest
  EXPECT_TRUE(has("word1"));

  // When every stored entry was seen twice, the new single one goes.
  for (const auto& e : std::vector<Engine::StoredCorrection>(l))
    engine->record(signal(e.original, e.corrected, key, 0.5, 6000));
  engine->record(signal("newest", "fixed", key, 0.5, 9000));
  EXPECT_EQ(list("com.app|-|-").size(), 250u);
  EXPECT_FALSE(std::any_of(list("com.app|-|-").begin(), list("com.app|-|-").end(),
                           [](const auto& e) { return e.original == "newest"; }));
}

TEST_F(PersonalLexiconEngineTest, TheFourHundredFirstContextEvictsTheStalest) {
  for (int k = 0; k < 400; ++k)
    engine->record(signal("teh", "the", Key{"app" + std::to_string(k), std::nullopt, std::nullopt}, 0.5, 2000 + k));
  engine->record(signal("teh", "the", Key{"late", std::nullopt, std::nullopt}, 0.5, 9000));
  EXPECT_EQ(engine->contexts().size(), 400u);
  EXPECT_FALSE(engine->contexts().count("app0|-|-"));
  EXPECT_TRUE(engine->contexts().count("late|-|-"));
}

TEST_F(PersonalLexiconEngineTest, EqualDatesEvictTheContextWhoseKeySortsLast) {
  char name[16];
  for (int k = 0; k < 400; ++k) {
    std::snprintf(name, sizeof name, "k%03d", k);
    engine->record(signal("teh", "the", Key{name, std::nullopt, std::nullopt}, 0.5, 5000));
  }
  engine->record(signal("teh", "the", Key{"a-new", std::nullopt, std::nullopt}, 0.5, 5000));
  EXPECT_EQ(engine->contexts().size(), 400u);
  EXPECT_TRUE(engine->contexts().count("a-new|-|-"));
  EXPECT_TRUE(engine->contexts().count("k398|-|-"));
  EXPECT_FALSE(engine->contexts().count("k399|-|-"));
  EXPECT_TRUE(engine->contexts().count("-|-|-") == 0);
}

TEST_F(PersonalLexiconEngineTest, ContextKeysHashTitlesAndNeverStoreThem) {
  TranscriptionContext ctx;
  ctx.applicationBundleId = " com.apple.mail ";
  ctx.applicationContext = ApplicationContext{ContentType::email};
  ctx.windowTitle = "  Inbox - Mail\n";
  auto key = Engine::contextKey(ctx);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->storageKey(), "com.apple.mail|email|2fc077aeae2d");
  ctx.windowTitle = "Inbox - Mail";
  EXPECT_EQ(Engine::contextKey(ctx)->windowTitleHash, key->windowTitleHash);
  ctx.windowTitle = "   ";
  EXPECT_EQ(Engine::contextKey(ctx)->storageKey(), "com.apple.mail|email|-");
  EXPECT_EQ(Engine::contextKey(std::nullopt), std::nullopt);

  ctx.windowTitle = "Secret plans - Notes";
  engine->record(signal("teh", "the", Engine::contextKey(ctx)));
  const auto data = defaults.dataValue(Engine::kStorageKey);
  ASSERT_TRUE(data);
  EXPECT_EQ(std::string(data->begin(), data->end()).find("Secret"), std::string::npos);
}

TEST_F(PersonalLexiconEngineTest, Forget) {
  engine->record(signal("cooper netties", "Kubernetes", Key{"a", std::nullopt, std::nullopt}));
  engine->record(signal("cube nets", "kubernetes", Key{"b", std::nullopt, std::nullopt}));
  engine->record(signal("teh", "the", Key{"b", std::nullopt, std::nullopt}));
  const int saves = sync->requests;
  engine->forget(std::string("nothing here"), "kubernetes");
  EXPECT_EQ(sync->requests, saves);  // nothing matched: nothing saved
  engine->forget(std::string("cube nets"), "Kubernetes");
  EXPECT_EQ(list("b|-|-").size(), 1u);
  EXPECT_EQ(list("a|-|-").size(), 1u);
  engine->forget(std::nullopt, " KUBERNETES ");
  EXPECT_FALSE(engine->contexts().count("a|-|-"));
  EXPECT_EQ(list("b|-|-").size(), 1u);
  EXPECT_EQ(sync->requests, saves + 2);
}

TEST_F(PersonalLexiconEngineTest, PromptCorrections) {
  EXPECT_TRUE(engine->promptCorrections("cooper netties", std::nullopt, 24).empty());
  const Key bare{"com.app", std::nullopt, std::nullopt};
  engine->record(signal("cooper netties", "Kubernetes", bare));
  EXPECT_TRUE(engine->promptCorrections("cooper netties", bare, 0).empty());
  EXPECT_TRUE(engine->promptCorrections("  ", bare, 5).empty());
  // Found from any window of the application.
  for (const Key& k : {bare, Key{"com.app", "code", std::nullopt}, Key{"com.app", std::nullopt, "abcdef012345"},
                       Key{"com.app", "code", "abcdef012345"}})
    EXPECT_EQ(engine->promptCorrections("deploy with cooper netties now", k, 24),
              (std::vector<Engine::PromptCorrection>{{"cooper netties", "Kubernetes"}}))
        << k.storageKey();
  // Not for another application, which only sees the global context.
  EXPECT_TRUE(engine->promptCorrections("cooper netties", Key{"other", std::nullopt, std::nullopt}, 24).empty());
  // Learned in the exact context and globally: listed once.
  engine->record(signal("cooper netties", "Kubernetes"));
  EXPECT_EQ(engine->promptCorrections("cooper netties", bare, 24).size(), 1u);
  EXPECT_EQ(engine->promptCorrections("cooper netties", std::nullopt, 24).size(), 1u);
}

TEST_F(PersonalLexiconEngineTest, ShortCaseOnlyCorrectionsNeedStrongEvidence) {
  for (int k = 0; k < 3; ++k) engine->record(signal("us", "US"));
  EXPECT_TRUE(engine->promptCorrections("tell us more", std::nullopt, 24).empty());
  for (int k = 0; k < 2; ++k) engine->record(signal("us", "US"));
  EXPECT_EQ(engine->promptCorrections("tell us more", std::nullopt, 24),
            (std::vector<Engine::PromptCorrection>{{"us", "US"}}));
  EXPECT_TRUE(engine->promptCorrections("tell them more", std::nullopt, 24).empty());

  auto withEvidence = signal("uk", "UK");
  withEvidence.evidence = {Engine::EvidenceFlag::correctedMatchesScreenVocabulary};
  engine->record(withEvidence);
  EXPECT_EQ(engine->promptCorrections("in the uk", std::nullopt, 24),
            (std::vector<Engine::PromptCorrection>{{"uk", "UK"}}));
}

TEST_F(PersonalLexiconEngineTest, UndecodableDocumentIsLeftUntilTheNextSave) {
  const std::string broken =
      R"({"contexts":{"-|-|-":[{"original":"teh","corrected":"the","occurrences":1,"lastSeen":1,"averageSimilarity":0.5}]}})";
  defaults.set(Engine::kStorageKey, platform::DefaultsData(broken.begin(), broken.end()));
  engine = make();
  EXPECT_TRUE(engine->contexts().empty());
  auto stored = defaults.dataValue(Engine::kStorageKey);
  EXPECT_EQ(std::string(stored->begin(), stored->end()), broken);
  engine->record(signal("recieve", "receive"));
  stored = defaults.dataValue(Engine::kStorageKey);
  const auto doc = nlohmann::json::parse(stored->begin(), stored->end());
  EXPECT_EQ(doc["contexts"]["-|-|-"].size(), 1u);
  EXPECT_EQ(doc["contexts"]["-|-|-"][0]["corrected"], "receive");
  EXPECT_EQ(doc["contexts"]["-|-|-"][0]["evidenceMask"], 0);
  EXPECT_DOUBLE_EQ(doc["contexts"]["-|-|-"][0]["lastSeen"].get<double>(), 800000000);
}

TEST_F(PersonalLexiconEngineTest, ClearAll) {
  engine->record(signal("teh", "the"));
  const int syncs = sync->requests;
  engine->clearAll();
  EXPECT_TRUE(engine->promptCorrections("teh", std::nullopt, 24).empty());
  EXPECT_FALSE(defaults.contains(Engine::kStorageKey));
  EXPECT_EQ(sync->requests, syncs);
}

}  // namespace
}  // namespace zorel
