#include "quickactions/IntentDictationSink.h"

#include <gtest/gtest.h>

#include "quickactions/tests/FakeDictationIntentHost.h"
#include "runtime/TestRuntime.h"

namespace zorel {
namespace {

using namespace std::chrono_literals;
using Kind = IntentDictationError::Kind;

class IntentDictationSinkTest : public ::testing::Test {
 protected:
  // Starts a run on the main actor; `pendingStart` keeps the start operation
  // waiting until finishStart().
  runtime::TaskHandle<std::string> begin(bool pendingStart = false, bool skipsAI = false, double limit = 30) {
    IntentDictationSink::RunOptions options{
        [this] { ++cancels; }, [this] { return recording; }, limit, skipsAI,
        [this, pendingStart]() -> runtime::Task<void> {
          if (startError) std::rethrow_exception(startError);
          if (pendingStart) {
            co_await runtime::withContinuation<void>([this](runtime::Continuation<void> c) { startGate = c; });
          }
          recording = true;
        }};
    auto job = [this, options]() -> runtime::Task<std::string> { co_return co_await sink->run(options); };
    auto h = runtime::spawnOnMain(std::move(job));
    rt.runUntilIdle();
    return h;
  }
  void finishStart() {
    startGate->resume();
    startGate.reset();
    rt.runUntilIdle();
  }
  static auto outcome(runtime::TaskHandle<std::string>& h) { return testing::runOutcome(h); }

  runtime::TestRuntime rt;
  std::shared_ptr<IntentDictationSink> sink = std::make_shared<IntentDictationSink>();
  int cancels = 0;
  bool recording = false;
  std::exception_ptr startError;
  std::optional<runtime::Continuation<void>> startGate;
};

TEST_F(IntentDictationSinkTest, DeliveredTextsAndFailuresReachTheCaller) {
  using Out = std::variant<std::string, Kind>;
  const std::pair<std::string, Out> texts[] = {{"  Hello there.\n", Out{"Hello there."}}, {" \n\t", Out{Kind::noSpeech}}};
  for (const auto& [text, want] : texts) {
    auto h = begin();
    auto claim = sink->claimRun();
    ASSERT_TRUE(claim);
    sink->deliverText(text, *claim);
    rt.runUntilIdle();
    EXPECT_EQ(outcome(h), want);
    EXPECT_FALSE(sink->isOccupied());
  }
  const std::pair<const char*, Kind> reasons[] = {{"empty_result", Kind::noSpeech},
                                                  {"press_enter_only", Kind::noSpeech},
                                                  {"transcription_failed", Kind::transcriptionFailed},
                                                  {"quick_action", Kind::cancelled}};
  for (const auto& [reason, kind] : reasons) {
    auto h = begin();
    auto claim = sink->claimRun();
    sink->deliverFailure(*claim, reason);
    rt.runUntilIdle();
    EXPECT_EQ(outcome(h), (Out{kind})) << reason;
  }
  EXPECT_EQ(cancels, 0);
}

TEST_F(IntentDictationSinkTest, ClaimsAndTheProcessingTimeout) {
  EXPECT_FALSE(sink->claimRun());
  auto h = begin(false, false, 30);
  EXPECT_EQ(sink->phase(), IntentDictationSink::Phase::recording);
  auto claim = sink->claimRun();
  ASSERT_TRUE(claim);
  EXPECT_FALSE(sink->claimRun());  // already processing
  rt.advance(60s);                 // past the recording limit: the claim switched to 90 s
  EXPECT_FALSE(h.isDone());
  rt.advance(31s);
  EXPECT_EQ(outcome(h), (std::variant<std::string, Kind>{Kind::timedOut}));
  EXPECT_EQ(cancels, 0);  // processing is never cut short by cancelling the recording
  sink->deliverText("late", *claim);
  EXPECT_FALSE(sink->isOccupied());
}

TEST_F(IntentDictationSinkTest, ADeliveryAndATimeoutInOneTurnResumeTheCallerOnce) {
  auto h = begin();
  auto claim = sink->claimRun();
  rt.advance(89999ms);
  sink->deliverText("just in time", *claim);  // resumes on a later turn ...
  rt.advance(1ms);                            // ... together with the timeout's wake-up
  EXPECT_EQ(outcome(h), (std::variant<std::string, Kind>{"just in time"}));
  EXPECT_FALSE(sink->isOccupied());
}

TEST_F(IntentDictationSinkTest, RecordingLimitCancelsTheRecording) {
  auto h = begin(false, false, 5);
  rt.advance(4999ms);
  EXPECT_FALSE(h.isDone());
  rt.advance(1ms);
  EXPECT_EQ(outcome(h), (std::variant<std::string, Kind>{Kind::timedOut}));
  EXPECT_EQ(cancels, 1);
}

TEST_F(IntentDictationSinkTest, OrphanedStartIsClaimedOnceAndItsDeliveriesChangeNothing) {
  auto h = begin(/*pendingStart=*/true, /*skipsAI=*/true, 5);
  EXPECT_TRUE(sink->hasActiveRun());
  rt.advance(5s);
  EXPECT_EQ(outcome(h), (std::variant<std::string, Kind>{Kind::timedOut}));
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(sink->isOccupied());
  EXPECT_FALSE(sink->hasActiveRun());  // no orphan claim yet

  // The recording stops before the start operation returns: the pipeline claims it.
  auto orphan = sink->claimRun();
  ASSERT_TRUE(orphan);
  EXPECT_FALSE(sink->claimRun());
  EXPECT_TRUE(sink->hasActiveRun());  // the orphan's dictation still skips the AI
  sink->deliverText("words", *orphan);
  EXPECT_FALSE(sink->isOccupied());

  finishStart();
  EXPECT_FALSE(sink->hasActiveRun());
  EXPECT_EQ(cancels, 1);  // claimed: the late start cancels nothing
}

TEST_F(IntentDictationSinkTest, LateStartOfAnUnclaimedRunCancelsItsRecording) {
  auto h = begin(true, false, 5);
  rt.advance(5s);
  EXPECT_EQ(outcome(h), (std::variant<std::string, Kind>{Kind::timedOut}));
  finishStart();  // the recording now runs for nobody
  EXPECT_EQ(cancels, 2);
}

TEST_F(IntentDictationSinkTest, CancellingTheWaitingCallerWhileProcessingKeepsTheRecording) {
  auto h = begin();
  ASSERT_TRUE(sink->claimRun());
  h.cancel();
  rt.runUntilIdle();
  EXPECT_EQ(outcome(h), (std::variant<std::string, Kind>{Kind::cancelled}));
  EXPECT_EQ(cancels, 0);
  EXPECT_FALSE(sink->isOccupied());
}

TEST_F(IntentDictationSinkTest, OneRunAtATime) {
  auto first = begin();
  auto second = begin();
  EXPECT_EQ(outcome(second), (std::variant<std::string, Kind>{Kind::alreadyWaiting}));
  EXPECT_FALSE(first.isDone());
  sink->recordingEnded();  // the user stopped it without the pipeline taking it
  rt.runUntilIdle();
  EXPECT_EQ(outcome(first), (std::variant<std::string, Kind>{Kind::cancelled}));
  auto third = begin();
  EXPECT_TRUE(sink->isOccupied());
  sink->deliverText("x", *sink->claimRun());
  rt.runUntilIdle();
  EXPECT_EQ(outcome(third), (std::variant<std::string, Kind>{"x"}));
}

TEST_F(IntentDictationSinkTest, StartFailuresAndTheActiveRunFlag) {
  startError = std::make_exception_ptr(std::runtime_error("device busy"));
  auto h = begin();
  EXPECT_EQ(outcome(h), (std::variant<std::string, Kind>{Kind::couldNotStart}));
  startError = std::make_exception_ptr(IntentDictationError(Kind::microphonePermission));
  auto h2 = begin();
  EXPECT_EQ(outcome(h2), (std::variant<std::string, Kind>{Kind::microphonePermission}));
  startError = nullptr;

  EXPECT_FALSE(sink->hasActiveRun());
  auto local = begin(false, true);
  EXPECT_TRUE(sink->hasActiveRun());
  sink->recordingEnded();
  rt.runUntilIdle();
  auto ai = begin(false, false);
  EXPECT_FALSE(sink->hasActiveRun());
  sink->recordingEnded();
  rt.runUntilIdle();
  EXPECT_TRUE(local.isDone() && ai.isDone());
}

}  // namespace
}  // namespace zorel
