#include "processing/DictionaryPostProcessor.h"

#include <gtest/gtest.h>

#include "runtime/TestRuntime.h"

namespace zorel {
namespace {

using DPP = DictionaryPostProcessor;
using Source = PostProcessingDictionary::Source;

class DictionaryPostProcessorTest : public ::testing::Test {
 protected:
  runtime::TestRuntime rt;
  platform::NotificationCenter center{[this](std::function<void()> job) { queued.push_back(std::move(job)); },
                                      [] { return true; }};
  std::vector<std::function<void()>> queued;
  std::shared_ptr<FakePostProcessingDictionary> dictionary = std::make_shared<FakePostProcessingDictionary>();
  bool enabled = true;
  std::unique_ptr<DPP> make() { return std::make_unique<DPP>(dictionary, [this] { return enabled; }, center); }

  DPP::Result run(DPP& p, std::string_view text, std::optional<std::vector<std::string>> context = std::nullopt,
                  bool trust = true, bool prefix = true, std::optional<std::vector<std::string>> skip = std::nullopt) {
    return p.apply(text, DPP::normalizedTermSet(skip), DPP::normalizedTermSet(context), trust, prefix, true);
  }
};

TEST_F(DictionaryPostProcessorTest, AliasesAndPhrases) {
  dictionary->addEntry("k", "kubectl", "manual", {"cube control", "cubectl"});
  dictionary->addEntry("n", "NYC", "manual", {"new york"});
  dictionary->addEntry("y", "Yorke", "manual", {"york"});
  dictionary->addEntry("ip", "iPhone", "manual", {"i phone"});
  dictionary->addEntry("ks", "kubernetes", "manual", {"kubernetis"});
  dictionary->addEntry("k8", "k8s", "manual", {"kates"});
  dictionary->addEntry("c", "clipboard", "manual", {"clip"});
  auto p = make();
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"run cube control now", "run kubectl now"},
      {"run cube  control now", "run kubectl now"},
      {"cube,\ncontrol", "cube,\ncontrol"},
      {"new york", "NYC"},
      {"york", "Yorke"},
      {"Kubectl and Cubectl", "Kubectl and kubectl"},
      {"Kubernetis is down.", "Kubernetes is down."},
      {"Down. Kubernetis is down", "Down. Kubernetes is down"},
      {"Down.Kubernetis", "Down.kubernetes"},
      {"I phone is here.", "iPhone is here."},
      {"Kates at start", "k8s at start"},
      {"Paste \u27E6clip\u27E7 here, clip", "Paste \u27E6clip\u27E7 here, clipboard"},
      {"", ""},
      {"... !!", "... !!"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(*p, c.input).text, c.expected) << c.input;

  const auto r = run(*p, "run cube  control now");
  ASSERT_EQ(r.corrections.size(), 1u);
  EXPECT_EQ(r.corrections[0], (DPP::Correction{"k", Source::manual, "cube  control", "kubectl"}));
  EXPECT_TRUE(r.skipped.empty());
  EXPECT_TRUE(p->apply("cube control", std::nullopt, std::nullopt, true, true, false).corrections.empty());
}

TEST_F(DictionaryPostProcessorTest, DictionaryWordPhraseIsLookedUpWordByWord) {
  dictionary->addEntry("ny", "New York", "manual");
  dictionary->addEntry("y", "Yorke", "manual", {"york"});
  auto p = make();
  EXPECT_EQ(run(*p, "new york").text, "new Yorke");
}

TEST_F(DictionaryPostProcessorTest, HighFrequencyGateAndEvidence) {
  dictionary->addEntry("w", "Wright", "auto", {"right"});
  dictionary->addEntry("m", "Mite", "manual", {"might"});
  auto p = make();
  auto r = run(*p, "turn right here");
  EXPECT_EQ(r.text, "turn right here");
  EXPECT_EQ(r.skipped, (std::vector<DPP::SkipRecord>{{"right", "Wright", std::string(DPP::kReasonNoEvidence)}}));
  r = run(*p, "turn right here", std::vector<std::string>{"left", "signs"});
  EXPECT_EQ(r.skipped[0].reason, DPP::kReasonNotOnScreen);
  EXPECT_EQ(run(*p, "turn right", std::vector<std::string>{"Wright"}).text, "turn Wright");
  EXPECT_EQ(run(*p, "turn right", std::vector<std::string>{"wrightson"}).text, "turn Wright");
  EXPECT_EQ(run(*p, "turn right", std::vector<std::string>{"wrightson"}, true, false).text, "turn right");
  EXPECT_EQ(run(*p, "turn right", std::vector<std::string>{"wri"}).text, "turn right");
  // Manual entries pass the gate only when trusted.
  EXPECT_EQ(run(*p, "it might work").text, "it Mite work");
  EXPECT_EQ(run(*p, "it might work", std::nullopt, false).text, "it might work");
}

TEST_F(DictionaryPostProcessorTest, BlocklistAndSkipTerms) {
  dictionary->addEntry("a", "Alpha Beta", "manual", {"alpha beta gamma"});
  dictionary->addEntry("b", "Beta", "manual", {"alpha"});
  dictionary->blockedPairs.insert({"alpha beta gamma", "alpha beta"});
  auto p = make();
  const auto r = run(*p, "alpha beta gamma");
  EXPECT_EQ(r.text, "Beta beta gamma");
  EXPECT_EQ(r.skipped, (std::vector<DPP::SkipRecord>{{"alpha beta gamma", "Alpha Beta", std::string(DPP::kReasonBlocklisted)}}));
  EXPECT_EQ(r.corrections.size(), 1u);
  EXPECT_EQ(run(*p, "alpha", std::nullopt, true, true, std::vector<std::string>{"Alpha"}).text, "alpha");
}

TEST_F(DictionaryPostProcessorTest, DisabledEmptyOrAliasFreeDictionariesPassTextThrough) {
  auto p = make();
  EXPECT_EQ(run(*p, "cube control").text, "cube control");
  dictionary->addEntry("k", "kubectl", "manual");
  p->invalidateCache();
  EXPECT_EQ(run(*p, "cube control").text, "cube control");
  dictionary->snapshot.originAliasesByEntryId["k"] = {"cube control"};
  p->invalidateCache();
  enabled = false;
  const auto r = run(*p, "cube control");
  EXPECT_EQ(r.text, "cube control");
  EXPECT_TRUE(r.corrections.empty());
  enabled = true;
  EXPECT_EQ(run(*p, "cube control").text, "kubectl");
}

TEST_F(DictionaryPostProcessorTest, ReloadsAfterDictionaryDidChange) {
  dictionary->addEntry("k", "kubectl", "manual", {"cube control"});
  auto p = make();
  run(*p, "x");
  run(*p, "y");
  EXPECT_EQ(dictionary->snapshotReads, 1);
  center.post(std::string(platform::notification_names::kDictionaryDidChange));
  rt.runUntilIdle();
  run(*p, "z");
  EXPECT_EQ(dictionary->snapshotReads, 2);
  p.reset();
  center.post(std::string(platform::notification_names::kDictionaryDidChange));  // no observer left
  rt.runUntilIdle();
}

TEST_F(DictionaryPostProcessorTest, SnapshotInstance) {
  DictionaryProcessingSnapshot snap;
  snap.entries.push_back({"k", "kubectl", {"Cube Control"}, "manual", 1, {}});
  snap.entries.push_back({"w", "Wright", {"right"}, "auto", 1, {}});
  snap.entries.push_back({"g", "Gamma", {"gam"}, "manual", 1, {}});
  snap.blockedPairs.push_back({std::string("gam"), "gamma"});
  DPP p(std::move(snap));
  EXPECT_EQ(p.apply("cube control and gam", std::nullopt, std::nullopt, false, false, true).text, "kubectl and gam");
  EXPECT_EQ(p.protectedTerms(), (std::vector<std::string>{"kubectl", "Wright", "Gamma", "cube control", "right", "gam"}));
}

TEST_F(DictionaryPostProcessorTest, TermHelpers) {
  EXPECT_EQ(DPP::mergeProtectedTerms({"OneDrive"}, {"one drive", "twenty twenty", "---"}),
            (std::vector<std::string>{"OneDrive", "one drive", "---"}));
  EXPECT_EQ(DPP::normalizedTermSet(std::vector<std::string>{"#release notes", " ", "r/swift"}),
            (DPP::TermSet{"#release notes", "release notes", "#release", "notes", "r/swift", "swift"}));
  EXPECT_EQ(DPP::normalizedTermSet(std::vector<std::string>{}), std::nullopt);
  EXPECT_EQ(DPP::normalizedTermSet(std::vector<std::string>{"  "}), std::nullopt);
}

}  // namespace
}  // namespace zorel
