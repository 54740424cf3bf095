#include "transcription/tests/batch/BatchAdapterFixture.h"

#include "runtime/Cancellation.h"
#include "runtime/Sleep.h"
#include "speech/foundation/DomainError.h"
#include "transcription/TranscriptionError.h"

namespace zorel::testing {
namespace {

using namespace std::chrono_literals;

struct TranscribeTest : BatchAdapterTest {
  void SetUp() override {
    BatchAdapterTest::SetUp();
    script->present = {AsrModelVersion::v2, AsrModelVersion::v3, AsrModelVersion::ultra};
  }
  std::exception_ptr transcribeError(TranscriptionRequest request, const TranscriptionModelContext& ctx) {
    auto work = [&]() -> runtime::Task<void> { co_await adapter->transcribe(std::move(request), ctx); };
    return runCatching(work);
  }
};

TEST_F(TranscribeTest, TooShortAudioIsRefusedBeforeAnythingIsPrepared) {
  makeAdapter();
  const auto ctx = contextOf(ModelOption::parakeetTdt06b);
  auto error = transcribeError(requestOf(4799), ctx);
  try {
    std::rethrow_exception(error);
  } catch (const TranscriptionError& e) {
    EXPECT_EQ(e.kind(), TranscriptionError::Kind::audioTooShort);
    EXPECT_DOUBLE_EQ(e.duration(), 0.2999375);
  }
  EXPECT_EQ(script->loads, 0);
  EXPECT_EQ(transcribe(requestOf(4800), ctx).text, fakeTranscript(AsrModelVersion::v2));

  // Rate 0 and no voice duration: the sample count is the duration, 1 sample the minimum.
  auto oneSample = requestOf(1, 0);
  EXPECT_EQ(transcribe(oneSample, ctx).text, fakeTranscript(AsrModelVersion::v2));
  auto none = transcribeError(requestOf(0, 0), ctx);
  EXPECT_THROW(std::rethrow_exception(none), TranscriptionError);
}

TEST_F(TranscribeTest, UnusableSampleRatesGetAClearError) {
  makeAdapter();
  for (double rate : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
    auto error = transcribeError(requestOf(48000, rate), contextOf(ModelOption::parakeetTdt06b));
    try {
      std::rethrow_exception(error);
    } catch (const brannowick::DomainError& e) {
      EXPECT_EQ(e.domain(), "ParakeetTranscriptionService") << rate;
      EXPECT_EQ(e.code(), -13);
    }
  }
  EXPECT_EQ(script->loads, 0);
}

TEST_F(TranscribeTest, UnpreparedModelIsPreparedOnceThenTranscribed) {
  makeAdapter();
  const auto ctx = contextOf(ModelOption::parakeetTdt06bV3);
  auto result = transcribe(requestOf(32000), ctx);
  EXPECT_EQ(result.text, fakeTranscript(AsrModelVersion::v3));
  EXPECT_EQ(result.rawText, result.text);
  EXPECT_EQ(result.confidence, 0.875);
  EXPECT_EQ(script->loads, 1);
  int starts = 0, recursions = 0;
  for (const auto& r : sink->records("com.vorstane.app", "ParakeetService")) {
    starts += r.message.rfind("🎤 PARAKET TRANSCRIPTION START [REQ-", 0) == 0;
    recursions += r.message == "🔄 RECURSIVE CALL: Calling transcribe again after preparation";
    EXPECT_EQ(r.message.find("text from"), std::string::npos) << "the transcript reached the log: " << r.message;
  }
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(recursions, 1);

  // A preparation error is thrown and nothing is recognised.
  connected = false;
  script->present.clear();
  makeAdapter();
  EXPECT_THROW(std::rethrow_exception(transcribeError(requestOf(32000), ctx)), TranscriptionError);
  EXPECT_EQ(script->transcribedOn.size(), 1u);
}

TEST_F(TranscribeTest, RoutingTable) {
  struct Case {
    const char* name;
    ModelOption selected;
    double seconds;
    AudioSource source;
    bool allowsSplit;
    bool resident;
    bool testRun;
    AsrModelVersion ranOn;
    std::optional<std::string> route;  // the route detail, when reported
    std::optional<std::string> asrModelUsed;
  };
  const auto mic = AudioSource::microphone;
  const std::vector<Case> cases{
      {"short clip on v2", ModelOption::parakeetUltra, 2.99, mic, true, true, false, AsrModelVersion::v2,
       "model=v2 reason=below_threshold bucket=<3s", "v2"},
      {"3.0 s", ModelOption::parakeetUltra, 3.0, mic, true, true, false, AsrModelVersion::ultra,
       "model=ultra reason=at_or_above_threshold bucket=3-10s", "ultra"},
      {"10.0 s", ModelOption::parakeetUltra, 10.0, mic, true, true, false, AsrModelVersion::ultra,
       "model=ultra reason=at_or_above_threshold bucket=3-10s", "ultra"},
      {"10.01 s", ModelOption::parakeetUltra, 10.01, mic, true, true, false, AsrModelVersion::ultra,
       "model=ultra reason=at_or_above_threshold bucket=>10s", "ultra"},
      {"system audio", ModelOption::parakeetUltra, 1.0, AudioSource::system, true, true, false,
       AsrModelVersion::ultra, "model=ultra reason=not_batch bucket=<3s", "ultra"},
      {"split not allowed", ModelOption::parakeetUltra, 1.0, mic, false, true, false, AsrModelVersion::ultra,
       "model=ultra reason=not_batch bucket=<3s", "ultra"},
      {"resident not loaded", ModelOption::parakeetUltra, 1.0, mic, true, false, false, AsrModelVersion::ultra,
       "model=ultra reason=v2_not_ready bucket=<3s", "ultra"},
      {"test run", ModelOption::parakeetUltra, 1.0, mic, true, true, true, AsrModelVersion::ultra,
       "model=ultra reason=off bucket=<3s", "ultra"},
      {"v2 selected", ModelOption::parakeetTdt06b, 1.0, mic, true, false, false, AsrModelVersion::v2,
       "model=v2 reason=selected_not_ultra bucket=<3s", "v2"},
      {"v3 selected", ModelOption::parakeetTdt06bV3, 1.0, mic, true, false, false, AsrModelVersion::v3, std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env.isRunningTests = c.testRun;
    makeAdapter();
    if (c.resident) loadResident();
    auto request = requestOf(static_cast<std::size_t>(c.seconds * 16000));
    request.voiceDuration = c.seconds;
    request.audioSource = c.source;
    request.allowsDurationSplit = c.allowsSplit;
    sink->clear();
    script->transcribedOn.clear();
    auto result = transcribe(request, contextOf(c.selected));
    ASSERT_EQ(script->transcribedOn.size(), 1u);
    EXPECT_EQ(script->transcribedOn[0], c.ranOn);
    EXPECT_EQ(result.asrModelUsed, c.asrModelUsed);
    const auto lines = splitLines();
    if (c.route) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], "event=route " + *c.route);
    } else {
      EXPECT_TRUE(lines.empty());
    }
    EXPECT_EQ(adapter->durationSplitUses().activeUses(), 0);
    auto unload = [&]() -> runtime::Task<void> { co_await adapter->unloadDurationSplitModel(); };
    rt.run(unload);
  }
}

TEST_F(TranscribeTest, ResidentFailureRetiresItAndFallsBackOnce) {
  makeAdapter();
  loadResident();
  auto resident = adapter->durationSplitActor();
  script->transcribeErrors[AsrModelVersion::v2] =
      std::make_exception_ptr(brannowick::DomainError("com.apple.CoreML", 1, "prediction failed"));
  const int cleanupsBefore = script->cleanups;
  sink->clear();
  auto request = requestOf(32000);
  request.voiceDuration = 2.0;
  auto result = transcribe(request, contextOf(ModelOption::parakeetUltra));
  EXPECT_EQ(result.text, fakeTranscript(AsrModelVersion::ultra));
  EXPECT_EQ(result.asrModelUsed, "ultra");
  EXPECT_EQ(script->transcribedOn, (std::vector<AsrModelVersion>{AsrModelVersion::v2, AsrModelVersion::ultra}));
  EXPECT_EQ(splitLines(), (std::vector<std::string>{"event=retired", "event=fallback",
                                                    "event=route model=ultra reason=v2_failed bucket=<3s"}));
  EXPECT_EQ(adapter->durationSplitUses().activeUses(), 0);
  EXPECT_FALSE(adapter->durationSplitActor());
  EXPECT_EQ(parent->suppression, DurationSplitRouting::Suppression::retired);
  EXPECT_EQ(parent->status.kind, DurationSplitRouting::Status::Kind::unavailableUntilRelaunch);
  EXPECT_EQ(script->cleanups, cleanupsBefore + 1);
  EXPECT_FALSE(resident->hasRecognizer());
  EXPECT_FALSE(adapter->hasDurationSplitCleanupTask());
}

TEST_F(TranscribeTest, SelectedModelFailureIsThrownWithoutRouteReport) {
  makeAdapter();
  loadResident();
  script->transcribeErrors[AsrModelVersion::ultra] = std::make_exception_ptr(std::runtime_error("decoder broke"));
  sink->clear();
  auto request = requestOf(80000);
  request.voiceDuration = 5.0;
  auto error = transcribeError(request, contextOf(ModelOption::parakeetUltra));
  EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);
  EXPECT_TRUE(splitLines().empty());
  EXPECT_TRUE(adapter->durationSplitActor());
}

TEST_F(TranscribeTest, CancelledRecognitionOnTheResidentModelIsNoModelFailure) {
  makeAdapter();
  loadResident();
  script->transcribeErrors[AsrModelVersion::v2] = std::make_exception_ptr(runtime::CancellationError());
  auto request = requestOf(16000);
  request.voiceDuration = 1.0;
  auto error = transcribeError(request, contextOf(ModelOption::parakeetUltra));
  EXPECT_THROW(std::rethrow_exception(error), runtime::CancellationError);
  EXPECT_TRUE(adapter->durationSplitActor());
  EXPECT_EQ(adapter->durationSplitUses().activeUses(), 0);
  EXPECT_FALSE(parent->suppression);
}

TEST_F(TranscribeTest, RetirementWaitsForEveryUse) {
  makeAdapter();
  loadResident();
  auto resident = adapter->durationSplitActor();
  adapter->durationSplitUses().beginUse();
  adapter->durationSplitUses().beginUse();
  adapter->retireDurationSplitModelAfterFailure(resident, "failed");
  rt.runUntilIdle();
  EXPECT_TRUE(resident->hasRecognizer());
  adapter->durationSplitUses().endUse();
  rt.runUntilIdle();
  EXPECT_TRUE(resident->hasRecognizer());
  adapter->durationSplitUses().endUse();
  rt.runUntilIdle();
  EXPECT_FALSE(resident->hasRecognizer());

  // An actor that is no longer resident changes nothing, not even the status.
  parent->status = DurationSplitRouting::Status::of(DurationSplitRouting::Status::Kind::ready);
  parent->suppression.reset();
  const auto generation = adapter->durationSplitGeneration();
  adapter->retireDurationSplitModelAfterFailure(resident, "failed again");
  EXPECT_EQ(adapter->durationSplitGeneration(), generation);
  EXPECT_EQ(parent->status.kind, DurationSplitRouting::Status::Kind::ready);
}

TEST_F(TranscribeTest, ResidentLoadAndUnload) {
  makeAdapter();
  loadResident();
  const int loads = script->loads;
  auto again = [&]() -> runtime::Task<void> { co_await adapter->loadDurationSplitModel(ModelOption::parakeetTdt06b); };
  rt.run(again);
  EXPECT_EQ(script->loads, loads);
  EXPECT_EQ(adapter->durationSplitActor()->contextIdentifier(), "duration-split-v2");

  // An unload while a load waits for its models ends that load.
  auto unload = [&]() -> runtime::Task<void> { co_await adapter->unloadDurationSplitModel(); };
  rt.run(unload);
  script->onLoad = [&] {
    auto inner = [&]() -> runtime::Task<void> { co_await adapter->unloadDurationSplitModel(); };
    runtime::spawnOnMain(inner);
  };
  auto load = [&]() -> runtime::Task<void> { co_await adapter->loadDurationSplitModel(ModelOption::parakeetTdt06b); };
  auto error = runCatching(load);
  EXPECT_THROW(std::rethrow_exception(error), runtime::CancellationError);
  EXPECT_FALSE(adapter->durationSplitActor());

  // Models without a version, or an incomplete cache, are not available.
  script->onLoad = nullptr;
  for (auto model : {ModelOption::parakeetEou120m, ModelOption::parakeetTdt06bV3}) {
    auto other = [&]() -> runtime::Task<void> { co_await adapter->loadDurationSplitModel(model); };
    EXPECT_THROW(std::rethrow_exception(runCatching(other)), TranscriptionError);
  }
}

TEST_F(TranscribeTest, BoostingUsesTheBoosterWhenEverythingHolds) {
  boosting = true;
  booster->answer = BatchVocabularyBooster::Result{.text = "boosted text", .detectedTerms = {"Zorel"},
                                                  .appliedTerms = {"Zorel"}, .didRun = true};
  parent->loaded = CtcModels{CtcModelVariant::ctc110m, nullptr};
  env.makeVocabularySnapshot = [](const std::optional<TranscriptionContext>&, const DictionaryProcessingSnapshot&) {
    AcousticVocabularySnapshot s;
    s.trusted.push_back({.text = "Zorel"});
    return s;
  };
  std::vector<LatencyMark> marks;
  env.markLatency = [&](LatencyMark m, std::optional<std::uint64_t> id, std::optional<double> t) {
    marks.push_back(m);
    EXPECT_EQ(id, 7u);
    if (m == LatencyMark::inferenceEnd) {
      EXPECT_EQ(t, 1000.0);
    } else {
      EXPECT_FALSE(t);
    }
  };
  makeAdapter();
  auto request = requestOf(32000);
  request.allowVocabularyBoosting = true;
  request.latencyTraceID = 7;
  auto result = transcribe(request, contextOf(ModelOption::parakeetTdt06b));
  EXPECT_EQ(result.text, "boosted text");
  EXPECT_EQ(result.rawText, fakeTranscript(AsrModelVersion::v2));
  EXPECT_EQ(result.ctcAppliedTerms, std::vector<std::string>{"Zorel"});
  EXPECT_TRUE(result.vocabularyBoosting);
  EXPECT_TRUE(result.vocabularySnapshot);
  EXPECT_EQ(booster->rescores, 1);
  EXPECT_EQ(booster->lastScreenText, true);
  EXPECT_EQ(marks, (std::vector<LatencyMark>{LatencyMark::inferenceStart, LatencyMark::inferenceEnd,
                                             LatencyMark::boostStart, LatencyMark::boostEnd}));
  EXPECT_FALSE(booster->gate.isLocked());

  // 44100 Hz never boosts, whatever the settings.
  marks.clear();
  auto cd = requestOf(44100, 44100);
  cd.allowVocabularyBoosting = true;
  cd.latencyTraceID = 7;
  auto unboosted = transcribe(cd, contextOf(ModelOption::parakeetTdt06b));
  EXPECT_EQ(unboosted.text, fakeTranscript(AsrModelVersion::v2));
  EXPECT_EQ(booster->rescores, 1);
  EXPECT_EQ(marks.size(), 2u);
}

TEST_F(TranscribeTest, ContextualTermsOnlyCountWithScreenText) {
  boosting = true;
  screenText = false;
  booster->answer = BatchVocabularyBooster::Result{.text = "boosted"};
  parent->loaded = CtcModels{};
  env.makeVocabularySnapshot = [](const std::optional<TranscriptionContext>&, const DictionaryProcessingSnapshot&) {
    AcousticVocabularySnapshot s;
    s.contextual.push_back({.text = "Alexandra"});
    return s;
  };
  makeAdapter();
  auto request = requestOf(32000);
  request.allowVocabularyBoosting = true;
  EXPECT_EQ(transcribe(request, contextOf(ModelOption::parakeetTdt06b)).text, fakeTranscript(AsrModelVersion::v2));
  EXPECT_EQ(booster->rescores, 0);
  EXPECT_EQ(parent->loadCalls, 0);
}

TEST_F(TranscribeTest, MissingCtcModelsWaitAtMost300MsAndPrewarmOnce) {
  boosting = true;
  booster->answer = BatchVocabularyBooster::Result{.text = "boosted"};
  env.makeVocabularySnapshot = [](const std::optional<TranscriptionContext>&, const DictionaryProcessingSnapshot&) {
    AcousticVocabularySnapshot s;
    s.trusted.push_back({.text = "Zorel"});
    s.screenTerms = {"Screen"};
    s.memoryTerms = {"Memory"};
    return s;
  };
  makeAdapter();
  auto request = requestOf(32000);
  request.allowVocabularyBoosting = true;
  auto ctx = contextOf(ModelOption::parakeetTdt06b);
  TranscriptionResult result;
  auto work = [&]() -> runtime::Task<void> { result = co_await adapter->transcribe(request, ctx); };
  auto handle = runtime::spawnOnMain(work);
  rt.runUntilIdle();
  const auto started = rt.timers()->now();
  EXPECT_FALSE(handle.isDone());
  rt.advance(300ms);
  ASSERT_TRUE(handle.isDone());
  EXPECT_EQ(rt.timers()->now() - started, 300ms);
  EXPECT_EQ(result.text, fakeTranscript(AsrModelVersion::v2));
  EXPECT_FALSE(result.vocabularyBoosting);
  EXPECT_EQ(parent->awaitTimeouts, std::vector<int>{300});
  ASSERT_EQ(parent->prewarms.size(), 1u);
  EXPECT_EQ(parent->prewarms[0].second, ASRService::CtcPrewarmReason::transcriptionColdStart);
  EXPECT_EQ(parent->prewarms[0].first->screenVocabulary, std::vector<std::string>{"Screen"});
  EXPECT_EQ(parent->prewarms[0].first->longTermVocabulary, std::vector<std::string>{"Memory"});
  EXPECT_EQ(booster->rescores, 0);
}

TEST_F(TranscribeTest, DeferredContextReplacesTheRequestContext) {
  boosting = true;
  std::vector<std::optional<TranscriptionContext>> seen;
  int captures = 0;
  env.captureDictionarySnapshot = [&] {
    ++captures;
    return DictionaryProcessingSnapshot{};
  };
  env.makeVocabularySnapshot = [&](const std::optional<TranscriptionContext>& c, const DictionaryProcessingSnapshot&) {
    seen.push_back(c);
    return AcousticVocabularySnapshot{};
  };
  makeAdapter();
  auto deferredNone = []() -> runtime::Task<std::optional<TranscriptionContext>> { co_return std::nullopt; };
  auto request = requestOf(32000);
  request.allowVocabularyBoosting = true;
  request.transcriptionContext = TranscriptionContext::make({.applicationBundleId = "com.given"});
  request.deferredTranscriptionContext = runtime::spawnOnMain(deferredNone);
  transcribe(request, contextOf(ModelOption::parakeetTdt06b));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0]);

  // A request with its own snapshot: no capture, no context wait.
  // Ends only when the fake clock moves: awaiting it would stall the transcription.
  auto neverAwaited = []() -> runtime::Task<std::optional<TranscriptionContext>> {
    co_await runtime::sleepFor(10s);
    co_return std::nullopt;
  };
  auto own = requestOf(32000);
  own.allowVocabularyBoosting = true;
  own.vocabularySnapshot = AcousticVocabularySnapshot{};
  auto pending = runtime::spawnOnMain(neverAwaited);
  own.deferredTranscriptionContext = pending;
  captures = 0;
  auto result = transcribe(own, contextOf(ModelOption::parakeetTdt06b));
  EXPECT_EQ(captures, 0);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(result.vocabularySnapshot);
  rt.advance(10s);
}

TEST_F(TranscribeTest, WordTimingsComeFromTheTokens) {
  script->tokenTimings = {{" hel", 1, 0.0, 0.2, 0.9f}, {"lo", 2, 0.2, 0.4, 0.9f}, {" world", 3, 0.5, 0.9, 0.9f}};
  makeAdapter();
  auto result = transcribe(requestOf(32000), contextOf(ModelOption::parakeetTdt06b));
  EXPECT_EQ(result.tokenTimings.size(), 3u);
  EXPECT_EQ(result.wordTimings,
            (std::vector<TranscriptWordTiming>{{"hello", 0.0, 0.4}, {"world", 0.5, 0.9}}));
}

}  // namespace
}  // namespace zorel::testing
