#include "quickactions/DictateWithZorelIntent.h"

#include <gtest/gtest.h>

#include "quickactions/tests/FakeDictationIntentHost.h"
#include "runtime/TestRuntime.h"

namespace zorel {
namespace {

using namespace std::chrono_literals;
using Kind = IntentDictationError::Kind;
using Host = testing::FakeDictationIntentHost;
using Out = std::variant<std::string, Kind>;

class DictateWithZorelIntentTest : public ::testing::Test {
 protected:
  runtime::TaskHandle<std::string> perform(DictationCleanup cleanup, std::int64_t limit = 180) {
    auto job = [this, cleanup, limit]() -> runtime::Task<std::string> {
      co_return co_await intent.perform(cleanup, limit);
    };
    auto h = runtime::spawnOnMain(std::move(job));
    rt.runUntilIdle();
    return h;
  }
  static auto outcome(runtime::TaskHandle<std::string>& h) { return testing::runOutcome(h); }

  runtime::TestRuntime rt;
  Host host;
  std::shared_ptr<IntentDictationSink> sink = std::make_shared<IntentDictationSink>();
  DictateWithZorelIntent intent{host, sink};
};

TEST_F(DictateWithZorelIntentTest, ACompletedDictationReturnsItsTrimmedText) {
  auto h = perform(DictationCleanup::asConfigured);
  ASSERT_EQ(host.starts.size(), 1u);
  EXPECT_FALSE(host.forceDraft);
  auto claim = sink->claimRun();
  ASSERT_TRUE(claim);
  host.setState(Host::RecordingState::transcribing);
  sink->deliverText("  Meet at noon.\n", *claim);
  rt.runUntilIdle();
  EXPECT_EQ(outcome(h), (Out{"Meet at noon."}));
  EXPECT_EQ(host.observerCount(), 0u);  // the observer is gone with the run
  EXPECT_TRUE(DictateWithZorelIntent::lastInvokedAt().has_value());
}

TEST_F(DictateWithZorelIntentTest, TimeLimitIsClampedTo5Through3600Seconds) {
  const std::tuple<std::int64_t, std::chrono::milliseconds> cases[] = {{2, 5000ms}, {5000, 3600000ms}, {180, 180000ms}};
  for (const auto& [asked, limit] : cases) {
    SCOPED_TRACE(asked);
    auto h = perform(DictationCleanup::zorelEngine, asked);
    rt.advance(limit - 1ms);
    EXPECT_FALSE(h.isDone());
    rt.advance(1ms);
    EXPECT_EQ(outcome(h), (Out{Kind::timedOut}));
  }
  EXPECT_EQ(host.cancels, 3);
}

TEST_F(DictateWithZorelIntentTest, CleanupDecidesTheAIMode) {
  struct Case {
    DictationCleanup cleanup;
    bool aiOn, shortcut;
    bool aiMode, forcedAI, skipsAI;
  };
  const Case cases[] = {
      {DictationCleanup::asConfigured, true, true, false, false, false},
      {DictationCleanup::asConfigured, true, false, true, false, false},
      {DictationCleanup::asConfigured, false, false, false, false, false},
      {DictationCleanup::zorelEngine, true, false, false, false, true},
      {DictationCleanup::ai, true, true, true, true, false},
  };
  for (const auto& c : cases) {
    host.aiOn = c.aiOn;
    host.aiShortcut = c.shortcut;
    host.starts.clear();
    auto h = perform(c.cleanup);
    ASSERT_EQ(host.starts.size(), 1u);
    EXPECT_EQ(host.starts[0].aiMode, c.aiMode);
    EXPECT_EQ(host.starts[0].forcedAI, c.forcedAI);
    EXPECT_FALSE(host.starts[0].draft);
    EXPECT_EQ(sink->hasActiveRun(), c.skipsAI);
    host.setState(Host::RecordingState::idle);  // the user stops it without the pipeline
    rt.runUntilIdle();
    EXPECT_EQ(outcome(h), (Out{Kind::cancelled}));
  }
}

TEST_F(DictateWithZorelIntentTest, RefusalsBeforeAnyRecordingStarts) {
  struct Case {
    const char* what;
    std::function<void(Host&)> setUp;
    Kind kind;
  };
  const Case cases[] = {
      {"AI off", [](Host& h) { h.busy = true; }, Kind::aiUnavailable},
      {"no provider", [](Host& h) { h.aiOn = true, h.providerConfigured = false, h.busy = true; }, Kind::aiUnavailable},
      {"not set up", [](Host& h) { h.onboarded = false; }, Kind::notSetUp},
      {"recording from the keyboard", [](Host& h) { h.state = Host::RecordingState::recording; }, Kind::busy},
      {"hotkeys busy", [](Host& h) { h.busy = true; }, Kind::busy},
      {"microphone", [](Host& h) { h.microphone = false; }, Kind::microphonePermission},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host = Host();
    c.setUp(host);
    auto h = perform(std::string_view(c.what).starts_with("AI") || std::string_view(c.what) == "no provider"
                         ? DictationCleanup::ai
                         : DictationCleanup::asConfigured);
    EXPECT_EQ(outcome(h), (Out{c.kind}));
    EXPECT_TRUE(host.starts.empty());
    EXPECT_FALSE(sink->isOccupied());
  }
}

TEST_F(DictateWithZorelIntentTest, ReadinessWaitsTenSecondsThenSaysWhatIsMissing) {
  host.hotkeys = false;
  auto h = perform(DictationCleanup::asConfigured);
  rt.advance(9900ms);
  EXPECT_FALSE(h.isDone());
  rt.advance(100ms);
  EXPECT_EQ(outcome(h), (Out{Kind::shortcutUnavailable}));

  host.uiReady = false;
  auto h2 = perform(DictationCleanup::asConfigured);
  rt.advance(10s);
  EXPECT_EQ(outcome(h2), (Out{Kind::notReady}));

  // Becoming ready during the wait starts the dictation.
  host.uiReady = true;
  auto h3 = perform(DictationCleanup::asConfigured);
  rt.advance(2s);
  host.hotkeys = true;
  rt.advance(100ms);
  EXPECT_EQ(host.starts.size(), 1u);
  host.setState(Host::RecordingState::idle);
  rt.runUntilIdle();
  EXPECT_EQ(outcome(h3), (Out{Kind::cancelled}));
}

TEST_F(DictateWithZorelIntentTest, AStartThatDoesNotRecordFailsByModelReadiness) {
  using O = Host::StartOutcome;
  using R = Host::ModelReadiness;
  const std::tuple<O, R, Kind> cases[] = {{O::deferred, R::ready, Kind::couldNotStart},
                                          {O::deferred, R::preparing, Kind::voiceModelNotReady},
                                          {O::notStarted, R::notPrepared, Kind::voiceModelNotReady},
                                          {O::notStarted, R::ready, Kind::couldNotStart}};
  host.aiOn = true;
  for (const auto& [started, readiness, kind] : cases) {
    host.outcome = started;
    host.readiness = readiness;
    auto h = perform(DictationCleanup::ai);
    EXPECT_EQ(outcome(h), (Out{kind}));
    EXPECT_TRUE(host.starts.back().forcedAI);
    EXPECT_FALSE(host.forceAI);  // cleared again after the failed start
    EXPECT_FALSE(sink->isOccupied());
  }
}

TEST_F(DictateWithZorelIntentTest, ASecondInvocationWhileTheFirstWaitsIsRefused) {
  auto first = perform(DictationCleanup::asConfigured);
  auto second = perform(DictationCleanup::asConfigured);
  EXPECT_EQ(outcome(second), (Out{Kind::alreadyWaiting}));
  EXPECT_FALSE(first.isDone());
  auto claim = sink->claimRun();
  sink->deliverText("ok", *claim);
  rt.runUntilIdle();
  EXPECT_EQ(outcome(first), (Out{"ok"}));
}

}  // namespace
}  // namespace zorel
